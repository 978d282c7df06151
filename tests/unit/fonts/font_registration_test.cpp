/*
 * Registers fonts from folders in different states and checks which font names and faces result,
 * then checks which files FontFace::load accepts. Each row of the case table fills a temporary
 * folder; the parameterised test registers from it and compares both weights with the CJK or
 * Helvetica names. Registration is state shared by the whole process, so each test that points it
 * at another folder registers the default folder again at its end. The FontFace test loads files
 * directly and leaves registration alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/pdf/font_face.h"
#include "core/utils/fonts.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path SHIPPED_FONTS = fs::path(ORVELA_SOURCE_DIR) / "resources" / "fonts";

// A link puts the real font in the folder without copying it. create_symlink throws if the name is
// already taken, so a case may fill each name only once.
void link_shipped(const fs::path& folder, std::string_view file) {
    fs::create_symlink(SHIPPED_FONTS / file, folder / file);
}

// The first 64 KiB of the real file: a valid header over missing tables.
void write_truncated(const fs::path& folder, std::string_view file) {
    // substr stops at the end of a shorter file, so the result is cut only if the shipped file is
    // larger than 65536 bytes.
    const std::string whole = testing::read_file(SHIPPED_FONTS / file);
    testing::write_file(folder / file, whole.substr(0, 65536));
}

struct RegistrationCase {
    const char* name;
    // Called from the test body, after SetUp has found both shipped files, so a case can link them
    // without checking first.
    std::function<void(const fs::path&)> fill;
    bool regular_registers;
    bool bold_registers;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const RegistrationCase& c, std::ostream* out) {
    *out << c.name;
}

// The two flags are independent. For "empty_bold" they are true and false, so FONT_REGULAR() must
// be CJK_REGULAR_NAME while FONT_BOLD() falls back to HELVETICA_BOLD.
const RegistrationCase REGISTRATION_CASES[] = {
    {"both_files",
     [](const fs::path& f) {
         link_shipped(f, CJK_REGULAR_FILE);
         link_shipped(f, CJK_BOLD_FILE);
     },
     true, true},
    {"neither_file", [](const fs::path&) {}, false, false},
    {"only_regular", [](const fs::path& f) { link_shipped(f, CJK_REGULAR_FILE); }, true, false},
    {"only_bold", [](const fs::path& f) { link_shipped(f, CJK_BOLD_FILE); }, false, true},
    {"empty_bold",
     [](const fs::path& f) {
         link_shipped(f, CJK_REGULAR_FILE);
         testing::write_file(f / CJK_BOLD_FILE, "");
     },
     true, false},
    {"corrupt_bold",
     [](const fs::path& f) {
         link_shipped(f, CJK_REGULAR_FILE);
         // 4096 equal bytes: the file exists and is not empty, so it can only be turned down by
         // looking at its contents.
         testing::write_file(f / CJK_BOLD_FILE, std::string(4096, '\x5A'));
     },
     true, false},
    {"truncated_bold",
     [](const fs::path& f) {
         link_shipped(f, CJK_REGULAR_FILE);
         write_truncated(f, CJK_BOLD_FILE);
     },
     true, false},
    {"bold_is_a_folder",
     [](const fs::path& f) {
         link_shipped(f, CJK_REGULAR_FILE);
         // Something does exist under the font's name here, so a bare existence check would
         // wrongly accept it.
         fs::create_directory(f / CJK_BOLD_FILE);
     },
     true, false},
    {"dangling_link_regular",
     [](const fs::path& f) {
         // The target is never created. The link itself is in the folder, but following it finds
         // nothing.
         fs::create_symlink(f / "gone.ttf", f / CJK_REGULAR_FILE);
         link_shipped(f, CJK_BOLD_FILE);
     },
     false, true},
};

class FontRegistrationTest : public ::testing::TestWithParam<RegistrationCase> {
  protected:
    // A skip here keeps the test body from running, even for cases that link nothing; TearDown
    // still runs.
    void SetUp() override {
        if (!fs::exists(SHIPPED_FONTS / CJK_REGULAR_FILE) ||
            !fs::exists(SHIPPED_FONTS / CJK_BOLD_FILE)) {
            GTEST_SKIP() << "the font files are not in " << SHIPPED_FONTS;
        }
    }
    // The body's temporary folder is already gone at this point, so registration must be moved off
    // it before the next test. The home member is still alive, since members are destroyed after
    // TearDown.
    void TearDown() override { reregister_fonts_for_testing(default_font_folder()); }
    testing::TempHome home;
};

TEST_P(FontRegistrationTest, EachFontFallsBackOnItsOwn) {
    const RegistrationCase& c = GetParam();
    TempDir folder;
    c.fill(folder.path());
    reregister_fonts_for_testing(folder.path());

    EXPECT_EQ(FONT_REGULAR(), c.regular_registers ? CJK_REGULAR_NAME : HELVETICA);
    EXPECT_EQ(FONT_BOLD(), c.bold_registers ? CJK_BOLD_NAME : HELVETICA_BOLD);
    EXPECT_EQ(registered_font_face(CJK_REGULAR_NAME) != nullptr, c.regular_registers);
    EXPECT_EQ(registered_font_face(CJK_BOLD_NAME) != nullptr, c.bold_registers);
    // Helvetica is a name without a face, so the lookup gives null whichever files were
    // registered.
    EXPECT_EQ(registered_font_face(HELVETICA), nullptr);
}

// The generator's result becomes part of the test name, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, FontRegistrationTest, ::testing::ValuesIn(REGISTRATION_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FontRegistration, MissingFolderFallsBackToHelvetica) {
    testing::TempHome home;
    reregister_fonts_for_testing("/nonexistent/orvela/fonts");
    EXPECT_EQ(FONT_REGULAR(), HELVETICA);
    EXPECT_EQ(FONT_BOLD(), HELVETICA_BOLD);
    reregister_fonts_for_testing(default_font_folder());
}

TEST(FontRegistration, NamesHandedOutEarlierStayValid) {
    testing::TempHome home;
    // Holds the reference itself across the second registration, with a copy of its value to
    // compare. Registration must neither overwrite nor free a name it has handed out.
    const std::string& before = FONT_REGULAR();
    const std::string copy = before;
    reregister_fonts_for_testing("/nonexistent/orvela/fonts");
    EXPECT_EQ(before, copy);
    reregister_fonts_for_testing(default_font_folder());
}

TEST(FontRegistration, EnvironmentChoosesTheFolder) {
    testing::TempHome home;
    ::setenv("ORVELA_FONTS_DIR", "/somewhere/fonts", 1);
    // This call and the one after unsetenv must give different folders, so the variable has to be
    // read on each call and not remembered from the first.
    EXPECT_EQ(default_font_folder(), fs::path("/somewhere/fonts"));
    ::unsetenv("ORVELA_FONTS_DIR");
    // Without it, the test programs (which have no resources folder beside them) use the
    // source tree's.
    EXPECT_EQ(default_font_folder(), SHIPPED_FONTS);
}

TEST(FontFace, LoadsOnlyFilesItCanEmbed) {
    TempDir folder;
    testing::write_file(folder.path() / "empty.ttf", "");
    testing::write_file(folder.path() / "noise.ttf", std::string(1000, '\x01'));
    EXPECT_THROW(FontFace::load(folder.path() / "missing.ttf"), std::runtime_error);
    EXPECT_THROW(FontFace::load(folder.path() / "empty.ttf"), std::runtime_error);
    EXPECT_THROW(FontFace::load(folder.path() / "noise.ttf"), std::runtime_error);
    // TrueType outlines are embedded as they are (the fallback faces have them).
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Where this system font is missing the check is left out without a skip, so a pass alone does
    // not show that it ran. The same holds for the CFF font below.
    if (fs::exists(dejavu)) {
        EXPECT_TRUE(FontFace::load(dejavu)->true_type());
    }
    // Bare CFF outlines that are not CID-keyed cannot be embedded.
    const fs::path type1_cff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (fs::exists(type1_cff)) {
        EXPECT_THROW(FontFace::load(type1_cff), std::runtime_error);
    }
}

}  // namespace
}  // namespace orvela
