// The images rendered at build time: found where the window looks for them in the development
// tree, at the sizes it draws them, and with the properties the desktop relies on.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/desktop/window_start.h"

namespace fs = std::filesystem;

namespace {

// The program's folder in the build tree; the rule gives the icon and logo folders from it.
orvela::desktop::ResourceFolders build_tree_folders() {
    ::unsetenv("ORVELA_RESOURCE_BASE");
    return orvela::desktop::resource_folders(fs::path(ORVELA_BINARY_DIR) / "src" / "app");
}

QImage load(const fs::path& file) {
    QImage image(QString::fromStdString(file.string()));
    EXPECT_FALSE(image.isNull()) << file << " is missing or cannot be read";
    return image.convertToFormat(QImage::Format_ARGB32);
}

struct AlphaCount {
    int transparent = 0;
    int opaque = 0;
};

AlphaCount count_alpha(const QImage& image) {
    AlphaCount count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            count.transparent += alpha == 0;
            count.opaque += alpha == 255;
        }
    return count;
}

TEST(Artwork, SquareImagesHaveTheirSizesAndTransparentCorners) {
    const auto folders = build_tree_folders();
    struct Case {
        const char* file;
        int size;
    };
    const std::vector<Case> cases = {
        {"icon.png", 256},
        {"menuicon.png", 64},
        {"menuiconsync.png", 64},
        {"menuiconsuccess.png", 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = load(folders.icon / c.file);
        EXPECT_EQ(image.width(), c.size);
        EXPECT_EQ(image.height(), c.size);
        if (image.isNull())
            continue;
        // Rounded or free shapes: the corners show what lies behind the icon.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(c.size - 1, c.size - 1)), 0);
        EXPECT_GT(count_alpha(image).opaque, c.size * c.size / 10);
    }
}

// macOS draws tray images from their transparency alone; elsewhere they are shown as they are.
// One colour keeps the two looks the same shape, and the three states must differ in shape.
TEST(Artwork, TrayImagesAreOneColourAndDifferInShape) {
    const auto folders = build_tree_folders();
    std::vector<QImage> alphas;
    for (const char* file : {"menuicon.png", "menuiconsync.png", "menuiconsuccess.png"}) {
        SCOPED_TRACE(file);
        const QImage image = load(folders.icon / file);
        if (image.isNull())
            continue;
        QColor first;
        int off_colour = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() < 128)
                    continue;
                if (!first.isValid())
                    first = pixel;
                // Edges blend a little; a second colour differs by far more.
                off_colour += std::abs(pixel.red() - first.red()) > 8 ||
                              std::abs(pixel.green() - first.green()) > 8 ||
                              std::abs(pixel.blue() - first.blue()) > 8;
            }
        EXPECT_EQ(off_colour, 0);
        alphas.push_back(image.convertToFormat(QImage::Format_Alpha8));
    }
    ASSERT_EQ(alphas.size(), 3u);
    EXPECT_NE(alphas[0], alphas[1]);
    EXPECT_NE(alphas[0], alphas[2]);
    EXPECT_NE(alphas[1], alphas[2]);
}

// The header draws both logos at the light one's width scaled to 32 px high: the dark one must
// have the same size or it is squeezed. 64 px high keeps them crisp on 2x screens.
TEST(Artwork, LogosAreWideAndOfOneSize) {
    const auto folders = build_tree_folders();
    const QImage light = load(folders.logo / "orvela-logo-light.png");
    const QImage dark = load(folders.logo / "orvela-logo-dark.png");
    EXPECT_EQ(light.height(), 64);
    EXPECT_GE(light.width(), 2 * light.height());
    EXPECT_EQ(dark.width(), light.width());
    EXPECT_EQ(dark.height(), light.height());
    const AlphaCount light_alpha = count_alpha(light);
    EXPECT_GT(light_alpha.transparent, 0);  // sits on the window's own background
    EXPECT_GT(light_alpha.opaque, 0);
}

TEST(Artwork, WindowsIconHoldsEachSize) {
    const auto folders = build_tree_folders();
    const fs::path ico = folders.icon / "icon.ico";
    ASSERT_TRUE(fs::exists(ico)) << ico;
    QImageReader reader(QString::fromStdString(ico.string()));
    if (!QImageReader::supportedImageFormats().contains("ico"))
        GTEST_SKIP() << "this Qt reads no .ico files";
    QList<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "image " << i << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), image.height());
        sizes.append(image.width());
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 32, 48, 256}));
}

}  // namespace
