#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pdf/font_face.h"
#include "core/utils/utf8.h"

namespace orvela {
namespace {

namespace fs = std::filesystem;

const fs::path CJK_REGULAR =
    fs::path(ORVELA_SOURCE_DIR) / "resources" / "fonts" / "NotoSansCJKtc-Regular.ttf";

struct SubsetCase {
    const char* name;
    const char* text;          // the characters drawn
    const char* extra_text;    // characters handed in that were not drawn, if any
    bool drop_last_character;  // a drawn character left out of the characters handed in
};

const SubsetCase SUBSET_CASES[] = {
    {"LatinAndCjk", "Team sync \xE5\xAE\xA2\xE6\x88\xB6\xE6\x9C\x83\xE8\xAD\xB0", "", false},
    // U+10FFFD (private use) is not in the font: drawn as .notdef.
    {"MissingCharacter",
     "a\xF4\x8F\xBF\xBD"
     "b",
     "", false},
    // Characters that do not give exactly the glyphs drawn: planned from the glyphs instead.
    {"CharacterNotDrawn", "abc", "Z", false},
    {"CharacterMissing", "abc", "", true},
};

class FontSubsetTest : public ::testing::TestWithParam<SubsetCase> {};

// Planning from the characters is a shortcut: the subset must be the one the glyphs give.
TEST_P(FontSubsetTest, CharactersGiveTheSubsetOfTheGlyphs) {
    if (!fs::exists(CJK_REGULAR))
        GTEST_SKIP() << "the CJK font files are not installed";
    const SubsetCase& c = GetParam();
    const auto face = FontFace::load(CJK_REGULAR);
    std::vector<std::uint16_t> glyphs;
    std::vector<char32_t> characters;
    const std::string text = c.text;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t character = next_code_point(text, pos);
        glyphs.push_back(face->glyph(character).index);
        characters.push_back(character);
    }
    const std::string extra = c.extra_text;
    for (size_t pos = 0; pos < extra.size();)
        characters.push_back(next_code_point(extra, pos));
    if (c.drop_last_character)
        characters.pop_back();

    const std::string from_glyphs = face->subset_cff(glyphs);
    EXPECT_EQ(face->subset_cff(glyphs, characters), from_glyphs);
}

INSTANTIATE_TEST_SUITE_P(Texts, FontSubsetTest, ::testing::ValuesIn(SUBSET_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvela
