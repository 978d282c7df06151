/*
 * Checks string_width against two independent sources: sums of Helvetica widths written out in a
 * table, and advances read straight from FreeType for the CJK faces. ReferenceFace opens the very
 * file that the registered face reports, so both sides measure the same data by different routes.
 * The CJK tests use whatever fonts the process has registered and are skipped unless both weights
 * are there.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include "core/pdf/font_face.h"
#include "core/utils/fonts.h"
#include "core/utils/utf8.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

struct HelveticaCase {
    const char* name;
    const char* text;
    const char* font;
    double size;
    // Sum of the glyph widths in thousandths of the font size, times the size. "Hello" in
    // Helvetica is 722 + 556 + 222 + 222 + 556 = 2278, so at size 12 it is 27.336 points; in bold
    // the sum is 2445, giving 29.34.
    double width;  // from the AFM widths, in points
};

void PrintTo(const HelveticaCase& c, std::ostream* out) {
    *out << c.name;
}

const HelveticaCase HELVETICA_CASES[] = {
    {"hello", "Hello", "Helvetica", 12, (722 + 556 + 222 + 222 + 556) * 12 / 1000.0},
    {"hello_bold", "Hello", "Helvetica-Bold", 12, (722 + 556 + 278 + 278 + 611) * 12 / 1000.0},
    {"digits_and_space", "10 30", "Helvetica", 10, (556 * 4 + 278) * 10 / 1000.0},
    {"latin1_and_euro", "\xC3\xBC\xE2\x82\xAC", "Helvetica", 20, (556 + 556) * 20 / 1000.0},
    // Characters WinAnsi lacks are drawn, and measured, as '?'.
    {"cjk_as_question_mark", "\xE6\x97\xA5", "Helvetica", 12, 556 * 12 / 1000.0},
    {"unknown_font_is_helvetica", "Hello", "NoSuchFont", 12,
     (722 + 556 + 222 + 222 + 556) * 12 / 1000.0},
    {"empty", "", "Helvetica", 12, 0},
};

class HelveticaWidthTest : public ::testing::TestWithParam<HelveticaCase> {};

TEST_P(HelveticaWidthTest, MeasuresWithAfmWidths) {
    const HelveticaCase& c = GetParam();
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so string_width may
    // multiply and divide in another order than the table.
    EXPECT_DOUBLE_EQ(string_width(c.text, c.font, c.size), c.width);
}

INSTANTIATE_TEST_SUITE_P(Texts, HelveticaWidthTest, ::testing::ValuesIn(HELVETICA_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Advance of one character read straight from FreeType, without the face's cache.
struct ReferenceFace {
    explicit ReferenceFace(const std::filesystem::path& path) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
    }
    // The face goes first: FT_Done_FreeType also frees faces still open in the library, so the
    // reverse order would release the face twice. A null face means that none was opened.
    ~ReferenceFace() {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    double width(char32_t code_point, double size) const {
        // FT_LOAD_NO_SCALE leaves the advance in font units, free of hinting and pixel rounding.
        // Dividing by the em and multiplying by the size gives points: 500 units in an em of 1000
        // at size 9.5 is 4.75.
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code_point), FT_LOAD_NO_SCALE);
        return static_cast<double>(face->glyph->metrics.horiAdvance) / face->units_per_EM * size;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

class CjkWidthTest : public ::testing::Test {
  protected:
    // A weight whose file did not register goes by its Helvetica name, so matching both CJK names
    // also ensures that the face lookups in the tests do not return null.
    void SetUp() override {
        if (FONT_REGULAR() != CJK_REGULAR_NAME || FONT_BOLD() != CJK_BOLD_NAME) {
            GTEST_SKIP() << "the CJK font files are not installed";
        }
    }
    testing::TempHome home;
};

TEST_F(CjkWidthTest, EveryCharacterMeasuresItsUnscaledAdvance) {
    const ReferenceFace regular(registered_font_face(CJK_REGULAR_NAME)->path());
    const ReferenceFace bold(registered_font_face(CJK_BOLD_NAME)->path());
    // Ideographs, kana, Hangul, Latin, a fullwidth form and a plane-2 ideograph.
    const std::u32string text = U"\u65E5\u672C\u3042\uD55C Ab1 \uFF21\U00020BB7";
    for (const char32_t c : text) {
        // Measured one at a time, so that a failure names the code point at fault.
        const std::string one = code_points_to_utf8(std::u32string(1, c));
        EXPECT_DOUBLE_EQ(string_width(one, CJK_REGULAR_NAME, 9.5), regular.width(c, 9.5))
            << "U+" << std::hex << static_cast<unsigned>(c);
        EXPECT_DOUBLE_EQ(string_width(one, CJK_BOLD_NAME, 14), bold.width(c, 14))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
    double sum = 0;
    for (const char32_t c : text)
        sum += regular.width(c, 9.5);
    // The whole string must be the plain sum of its eleven advances, with no kerning added. The
    // tolerance covers rounding that builds up in the additions.
    EXPECT_NEAR(string_width(code_points_to_utf8(text), CJK_REGULAR_NAME, 9.5), sum, 1e-9);
}

TEST_F(CjkWidthTest, CharacterNoFontHasMeasuresAsItsPlaceholder) {
    // U+2FFFD is in no face: it is drawn, and measured, as the replacement character.
    EXPECT_DOUBLE_EQ(string_width("\xF0\xAF\xBF\xBD", CJK_REGULAR_NAME, 10),
                     string_width("\xEF\xBF\xBD", CJK_REGULAR_NAME, 10));
    // Without this, the equality above would also hold if both characters measured zero.
    EXPECT_GT(string_width("\xF0\xAF\xBF\xBD", CJK_REGULAR_NAME, 10), 0);
}

}  // namespace
}  // namespace orvela
