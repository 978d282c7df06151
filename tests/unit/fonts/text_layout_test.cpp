// Text in scripts the main font lacks: which face each character is drawn from, in which
// visual order, with which shaped glyphs, and the widths that follow.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <utility>
#include <vector>

#include "core/pdf/fallback_fonts.h"
#include "core/pdf/font_face.h"
#include "core/pdf/text_layout.h"
#include "core/planner/text_wrap.h"
#include "core/utils/fonts.h"
#include "core/utils/utf8.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

namespace fs = std::filesystem;

const fs::path SHIPPED_FONTS = fs::path(ORVELA_SOURCE_DIR) / "resources" / "fonts";

const char32_t HEBREW_SHIN = U'\u05E9';
const char32_t ARABIC_SEEN = U'\u0633';
const char32_t ARABIC_MEEM = U'\u0645';
const char32_t ARABIC_LAM = U'\u0644';
const char32_t PARTY_POPPER = U'\U0001F389';

std::string face_name(const PlacedGlyph& glyph) {
    if (glyph.placeholder != 0)
        return "placeholder";
    return glyph.face ? glyph.face->metrics().postscript_name : "standard";
}

// The layout as runs of one face: the face's name and the characters of its glyphs, left to
// right as they are seen.
std::vector<std::pair<std::string, std::u32string>> visual_runs(const TextLayout& layout) {
    std::vector<std::pair<std::string, std::u32string>> runs;
    for (const PlacedGlyph& glyph : layout.glyphs) {
        std::u32string text =
            layout.characters.substr(glyph.text_begin, glyph.text_end - glyph.text_begin);
        const std::string name = face_name(glyph);
        if (runs.empty() || runs.back().first != name)
            runs.emplace_back(name, U"");
        runs.back().second += text;
    }
    return runs;
}

// Registers the shipped fonts with the system's fallback faces; skips where a face the test
// needs is not installed.
class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reregister_fonts_for_testing(SHIPPED_FONTS);
        bold = registered_font_set(FONT_BOLD());
        if (!bold.face)
            GTEST_SKIP() << "the CJK font files are not installed";
        for (const char32_t c : {HEBREW_SHIN, ARABIC_SEEN, PARTY_POPPER}) {
            if (!bold.fallbacks->face_for(c))
                GTEST_SKIP() << "no fallback face for U+" << std::hex << unsigned(c)
                             << " (fonts-noto-core, fonts-symbola)";
        }
    }
    void TearDown() override { reregister_fonts_for_testing(default_font_folder()); }

    std::string bold_name() const { return bold.face->metrics().postscript_name; }

    testing::TempHome home;
    FontSet bold;
};

struct MixedCase {
    const char* name;
    std::u32string text;
    // Face (by PostScript name; "main" for the main font) and characters, left to right.
    std::vector<std::pair<std::string, std::u32string>> runs;
};

TEST_F(TextLayoutTest, EachCharacterComesFromTheFirstFaceThatHasItInVisualOrder) {
    const std::vector<MixedCase> cases = {
        // Left-to-right paragraph: the Hebrew word with the number after it is one
        // right-to-left stretch, so the number comes first and the word reads right to left.
        {"latin_hebrew_digits",
         U"Standup \u05E9\u05DC\u05D5\u05DD 2026",
         {{"main", U"Standup 2026 "}, {"NotoSansHebrew-Bold", U"\u05DD\u05D5\u05DC\u05E9"}}},
        // Right-to-left paragraph (its first letter is Hebrew): the Latin word goes left.
        {"hebrew_then_latin",
         U"\u05E9\u05DC\u05D5\u05DD Team",
         {{"main", U"Team "}, {"NotoSansHebrew-Bold", U"\u05DD\u05D5\u05DC\u05E9"}}},
        {"emoji", U"Party \U0001F389", {{"main", U"Party "}, {"Symbola", U"\U0001F389"}}},
        {"cjk", U"\u6703\u8B70 Review", {{"main", U"\u6703\u8B70 Review"}}},
    };
    for (const MixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = c.runs;
        for (auto& [name, text] : expected) {
            if (name == "main")
                name = bold_name();
        }
        EXPECT_EQ(visual_runs(layout_text(code_points_to_utf8(c.text), bold)), expected);
    }
}

TEST_F(TextLayoutTest, ArabicLettersTakeTheirJoiningForms) {
    const FontFace* arabic = bold.fallbacks->face_for(ARABIC_SEEN);
    ASSERT_NE(arabic, nullptr);
    // Alone, a letter is its nominal (isolated) glyph.
    const TextLayout alone = layout_text(code_points_to_utf8(U"\u0633"), bold);
    ASSERT_EQ(alone.glyphs.size(), 1u);
    EXPECT_EQ(alone.glyphs[0].index, arabic->glyph(ARABIC_SEEN).index);

    // Seen (initial), lam (medial), meem (final), read right to left: meem is leftmost.
    const TextLayout word = layout_text(code_points_to_utf8(U"\u0633\u0644\u0645"), bold);
    ASSERT_EQ(word.glyphs.size(), 3u);
    for (const PlacedGlyph& glyph : word.glyphs) {
        EXPECT_EQ(glyph.face, arabic);
        EXPECT_NE(glyph.index, 0);
    }
    const char32_t logical[] = {ARABIC_MEEM, ARABIC_LAM, ARABIC_SEEN};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(word.characters[word.glyphs[i].text_begin], logical[i]);
        EXPECT_NE(word.glyphs[i].index, arabic->glyph(logical[i]).index)
            << "joining form of glyph " << i;
    }

    // Salam: lam and alef become one glyph that stands for both.
    const TextLayout salam = layout_text(code_points_to_utf8(U"\u0633\u0644\u0627\u0645"), bold);
    ASSERT_EQ(salam.glyphs.size(), 3u);
    EXPECT_EQ(salam.characters.substr(salam.glyphs[1].text_begin,
                                      salam.glyphs[1].text_end - salam.glyphs[1].text_begin),
              U"\u0644\u0627");
}

TEST_F(TextLayoutTest, MeasuredWidthIsTheShapedWidthOfTheFacesDrawn) {
    const FontFace* hebrew = bold.fallbacks->face_for(HEBREW_SHIN);
    const FontFace* emoji = bold.fallbacks->face_for(PARTY_POPPER);
    ASSERT_NE(hebrew, nullptr);
    ASSERT_NE(emoji, nullptr);
    const auto points = [](const FontFace* face, char32_t c, double size) {
        return face->glyph(c).advance / face->metrics().units_per_em * size;
    };
    // Letters standing alone (nothing to kern): the sum of their advances in their own faces.
    const std::u32string text = U"Hi \u05E9 \U0001F389 \u05DD";
    double expected = 0;
    for (const char32_t c : text) {
        const FontFace* face = bold.face->has_glyph(c) ? bold.face.get()
                               : c == PARTY_POPPER     ? emoji
                                                       : hebrew;
        expected += points(face, c, 8);
    }
    EXPECT_NEAR(string_width(code_points_to_utf8(text), FONT_BOLD(), 8), expected, 1e-9);
    EXPECT_NEAR(layout_text(code_points_to_utf8(text), bold).width(8), expected, 1e-9);

    // Cutting a title to a narrow box keeps the characters that fit in the Hebrew face.
    const std::string word = code_points_to_utf8(
        U"\u05D4\u05EA\u05D9\u05D9\u05E2\u05E6\u05D5"
        U"\u05EA\u05D5\u05EA\u05D1\u05D9\u05EA");
    const double available = string_width(word, FONT_BOLD(), 8) * 0.6;
    const std::vector<std::string> lines = wrap_text_measured(word, available, 2);
    ASSERT_EQ(lines.size(), 1u);
    const std::u32string cut = utf8_to_code_points(lines[0]);
    ASSERT_GT(cut.size(), 4u);
    EXPECT_LE(string_width(lines[0], FONT_BOLD(), 8), available);
    // One character more would not have fitted.
    const std::u32string all = utf8_to_code_points(word);
    const std::string longer =
        code_points_to_utf8(all.substr(0, cut.size() - 3 + 1)) + std::string("...");
    EXPECT_GT(string_width(longer, FONT_BOLD(), 8), available);
}

TEST_F(TextLayoutTest, CharacterNoFaceHasIsAVisiblePlaceholder) {
    // U+0378 is unassigned: no face has it. It is shown as the replacement character of the
    // first face that has one, never as the empty .notdef box.
    const TextLayout layout = layout_text(code_points_to_utf8(U"a\u0378b"), bold);
    ASSERT_EQ(layout.glyphs.size(), 3u);
    const PlacedGlyph& mark = layout.glyphs[1];
    EXPECT_EQ(mark.placeholder, U'\uFFFD');
    ASSERT_NE(mark.face, nullptr);
    EXPECT_NE(mark.index, 0);
    EXPECT_EQ(mark.index, mark.face->glyph(U'\uFFFD').index);
    EXPECT_DOUBLE_EQ(string_width(code_points_to_utf8(U"\u0378"), FONT_BOLD(), 10),
                     mark.face->glyph(U'\uFFFD').advance / mark.face->metrics().units_per_em * 10);
}

TEST_F(TextLayoutTest, WithoutFallbackFacesOtherScriptsArePlaceholders) {
    testing::TempDir folder;
    fs::create_symlink(SHIPPED_FONTS / CJK_BOLD_FILE, folder.path() / CJK_BOLD_FILE);
    reregister_fonts_for_testing(folder.path(), {});
    const FontSet only_cjk = registered_font_set(FONT_BOLD());
    ASSERT_TRUE(only_cjk.face);
    const TextLayout layout = layout_text(code_points_to_utf8(U"Hi \u05E9\u05DC"), only_cjk);
    // The CJK face has no replacement character: a question mark of the main face.
    ASSERT_EQ(layout.glyphs.size(), 5u);
    for (size_t i = 3; i < 5; ++i) {
        EXPECT_EQ(layout.glyphs[i].placeholder, U'?');
        EXPECT_EQ(layout.glyphs[i].face, only_cjk.face.get());
        EXPECT_EQ(layout.glyphs[i].index, only_cjk.face->glyph(U'?').index);
    }

    // Helvetica only, nothing to fall back to: '?' as before.
    reregister_fonts_for_testing("/nonexistent/orvela/fonts", {});
    ASSERT_EQ(FONT_BOLD(), HELVETICA_BOLD);
    const TextLayout standard =
        layout_text(code_points_to_utf8(U"Hi \u05E9"), registered_font_set(HELVETICA_BOLD));
    ASSERT_EQ(standard.glyphs.size(), 4u);
    EXPECT_EQ(standard.glyphs[3].face, nullptr);
    EXPECT_EQ(standard.glyphs[3].index, '?');
}

TEST_F(TextLayoutTest, HelveticaOnlyDrawsOtherScriptsFromFallbackFaces) {
    reregister_fonts_for_testing("/nonexistent/orvela/fonts");  // the system's faces only
    ASSERT_EQ(FONT_BOLD(), HELVETICA_BOLD);
    const FontSet helvetica = registered_font_set(HELVETICA_BOLD);
    if (!helvetica.fallbacks->face_for(HEBREW_SHIN))
        GTEST_SKIP() << "fonts-noto-core is not installed";
    const TextLayout layout =
        layout_text(code_points_to_utf8(U"Hi \u05E9\u05DC\u05D5\u05DD"), helvetica);
    EXPECT_EQ(visual_runs(layout),
              (std::vector<std::pair<std::string, std::u32string>>{
                  {"standard", U"Hi "}, {"NotoSansHebrew-Bold", U"\u05DD\u05D5\u05DC\u05E9"}}));
    // Latin text alone measures with the standard widths, as before.
    EXPECT_DOUBLE_EQ(string_width("Hi", HELVETICA_BOLD, 10), (722 + 278) * 10 / 1000.0);
}

}  // namespace
}  // namespace orvela
