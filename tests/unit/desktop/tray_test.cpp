/*
 * Checks how the tray gets its state, texts and image files. State texts map to a state, and the
 * state to a title. The image tests build small folder trees in a temporary directory, then ask
 * for the images by the folder of the program, which decides between a development and an
 * installed layout. The result holds either a set of images or a warning that names the places
 * searched, and the default image decides which of the two it is.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/desktop/tray_images.h"
#include "core/desktop/tray_state.h"
#include "desktop_fixture.h"
#include "support/temp_home.h"

namespace orvela::testing {
namespace {

using desktop::TrayState;

TEST(TrayStateTest, StateTextsPickImageAndTitle) {
    struct Case {
        const char* text;
        TrayState state;
        const char* title;
    };
    // Texts are matched exactly and with their case, so "Syncing" is as unknown as "error" or an
    // empty text. An unknown text is not a failure; it gives the default state.
    const Case cases[] = {
        {"syncing", TrayState::Syncing, "Orvela (Syncing...)"},
        {"success", TrayState::Success, "Orvela (Sync Complete)"},
        {"default", TrayState::Default, "Orvela"},
        {"", TrayState::Default, "Orvela"},
        {"Syncing", TrayState::Default, "Orvela"},
        {"error", TrayState::Default, "Orvela"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(desktop::tray_state_from_text(c.text), c.state);
        EXPECT_EQ(desktop::tray_title(c.state), c.title);
    }
}

TEST(TrayStateTest, FromTrayLinesAndHelpText) {
    EXPECT_EQ(desktop::auto_sync_from_tray_line(true), "Auto-sync enabled (from tray)");
    EXPECT_EQ(desktop::auto_sync_from_tray_line(false), "Auto-sync disabled (from tray)");
    EXPECT_EQ(desktop::help_text(),
              "For questions or support, please contact:\nsupport@orvela.app");
}

class TrayImagesTest : public ::testing::Test {
  protected:
    // The parent folders are created first because an output stream does not create them. The
    // content is no real image, so these tests depend only on where the files are and what they
    // are called.
    void touch(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "png";
    }
    void touch_all(const std::filesystem::path& folder) {
        for (const char* name : {"menuicon.png", "menuiconsync.png", "menuiconsuccess.png"})
            touch(folder / name);
    }

    // Must stay declared before the paths below: members are initialized in the order of
    // declaration, and those paths are built from this directory.
    TempDir dir;
    // The development tree: the program in build/src/app, the images in build/src/icon.
    std::filesystem::path program = dir.path() / "build" / "src" / "app";
    std::filesystem::path dev_icons = dir.path() / "build" / "src" / "icon";
    // The installed tree: the program in prefix/bin, the resources in prefix/share/orvela.
    std::filesystem::path prefix_bin = dir.path() / "prefix" / "bin";
    std::filesystem::path share = dir.path() / "prefix" / "share" / "orvela";
    // Keeps a resource base set on the developer's machine from replacing the folders that the
    // tests derive from the program's location.
    ScopedEnv no_base{"ORVELA_RESOURCE_BASE", nullptr};
};

TEST_F(TrayImagesTest, DevelopmentTreeUsesTheIconFolder) {
    std::filesystem::create_directories(program);
    touch_all(dev_icons);
    const auto found = desktop::find_tray_images(program);
    ASSERT_TRUE(found.images) << found.warning;
    EXPECT_EQ(*found.images,
              (desktop::TrayImages{dev_icons / "menuicon.png", dev_icons / "menuiconsync.png",
                                   dev_icons / "menuiconsuccess.png"}));
}

// The fallback works for each image by itself: the missing syncing image is replaced by the
// default one, while the success image that exists is still used.
TEST_F(TrayImagesTest, MissingStateImagesFallBackToTheDefault) {
    std::filesystem::create_directories(program);
    touch(dev_icons / "menuicon.png");
    touch(dev_icons / "menuiconsuccess.png");
    const auto found = desktop::find_tray_images(program);
    ASSERT_TRUE(found.images);
    EXPECT_EQ(found.images->syncing, dev_icons / "menuicon.png");
    EXPECT_EQ(found.images->success, dev_icons / "menuiconsuccess.png");
}

TEST_F(TrayImagesTest, NoDefaultImageMeansNoTray) {
    std::filesystem::create_directories(program);
    // The state images alone are not enough; nor is the default image in the resource base of
    // a development tree (that fallback is the installed tree's).
    touch(dev_icons / "menuiconsync.png");
    touch(dir.path() / "build" / "src" / "menuicon.png");
    const auto found = desktop::find_tray_images(program);
    EXPECT_FALSE(found.images);
    // A development tree has one place to look, so the warning names the full path of the missing
    // file. The installed tree without an icon folder names two folders instead.
    EXPECT_EQ(found.warning, "\u26A0 Menu icon not found at " +
                                 (dev_icons / "menuicon.png").string() + ", tray icon disabled");
}

TEST_F(TrayImagesTest, InstalledTreeFallsBackToTheBaseFolder) {
    std::filesystem::create_directories(prefix_bin);
    touch(share / "menuicon.png");
    touch(share / "menuiconsync.png");
    // The share folder has no icon subfolder yet, so the images come straight from the base
    // folder. The success image is not there, and the default image takes its place, as in the
    // development tree.
    auto found = desktop::find_tray_images(prefix_bin);
    ASSERT_TRUE(found.images) << found.warning;
    EXPECT_EQ(*found.images,
              (desktop::TrayImages{share / "menuicon.png", share / "menuiconsync.png",
                                   share / "menuicon.png"}));

    // Once the icon folder exists, it is the one place looked at.
    std::filesystem::create_directories(share / "icon");
    // The images in the base folder are still there, yet the empty icon folder now hides them and
    // the lookup fails until that folder is filled below.
    found = desktop::find_tray_images(prefix_bin);
    EXPECT_FALSE(found.images);
    EXPECT_EQ(found.warning, "\u26A0 Menu icon not found at " +
                                 (share / "icon" / "menuicon.png").string() +
                                 ", tray icon disabled");
    touch_all(share / "icon");
    found = desktop::find_tray_images(prefix_bin);
    ASSERT_TRUE(found.images);
    EXPECT_EQ(found.images->normal, share / "icon" / "menuicon.png");
}

// The syncing image alone in the base folder does not count as a find, because the default image
// is missing from both places.
TEST_F(TrayImagesTest, InstalledTreeWithoutImagesWarnsOfBothPlaces) {
    std::filesystem::create_directories(prefix_bin);
    std::filesystem::create_directories(share);
    touch(share / "menuiconsync.png");
    const auto found = desktop::find_tray_images(prefix_bin);
    EXPECT_FALSE(found.images);
    EXPECT_EQ(found.warning, "\u26A0 Menu icons not found in " + share.string() + " or " +
                                 (share / "icon").string() + ", tray icon disabled");

    // A resource base given in the environment is looked at the same way.
    const std::filesystem::path base = dir.path() / "res";
    // Set only after the first lookup, which needs the folders of the installed tree. This base
    // has no icon subfolder either, so its default image is taken from the base itself.
    const ScopedEnv env{"ORVELA_RESOURCE_BASE", base.c_str()};
    touch(base / "menuicon.png");
    const auto from_env = desktop::find_tray_images(prefix_bin);
    ASSERT_TRUE(from_env.images) << from_env.warning;
    EXPECT_EQ(from_env.images->normal, base / "menuicon.png");
}

}  // namespace
}  // namespace orvela::testing
