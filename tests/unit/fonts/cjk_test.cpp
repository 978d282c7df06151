#include <gtest/gtest.h>

#include <string>

#include "core/utils/fonts.h"
#include "core/utils/utf8.h"

namespace orvela {
namespace {

std::string utf8(char32_t code_point) {
    std::string text;
    append_utf8(text, code_point);
    return text;
}

struct CodePointCase {
    const char* name;
    char32_t code_point;
    bool cjk;
};

void PrintTo(const CodePointCase& c, std::ostream* out) {
    *out << c.name;
}

// The bounds of the ranges, and the blocks just outside them that must not count.
const CodePointCase CODE_POINT_CASES[] = {
    {"radicals_first", 0x2E80, true},
    {"below_radicals", 0x2DFF, false},
    {"kangxi_last", 0x2FDF, true},
    {"ideographic_space", 0x3000, true},
    {"hiragana", 0x3042, true},
    {"katakana", 0x30AB, true},
    {"cjk_strokes", 0x31C0, false},
    {"strokes_last", 0x31EF, false},
    {"katakana_ext_first", 0x31F0, true},
    {"unified_first", 0x4E00, true},
    {"unified_last", 0x9FFF, true},
    {"between_unified_and_jamo", 0xA000, false},
    {"hangul_jamo_conjoining", 0x1100, false},
    {"hangul_first", 0xAC00, true},
    {"hangul_last", 0xD7AF, true},
    {"after_hangul", 0xD7B0, false},
    {"compat_ideograph", 0xF900, true},
    {"compat_forms", 0xFE30, true},
    {"fullwidth_first", 0xFF00, true},
    {"fullwidth_last", 0xFFEF, true},
    {"specials", 0xFFF0, false},
    {"emoji", 0x1F600, false},
    {"plane2_first", 0x20000, true},
    {"plane2_last", 0x2FFFF, true},
    {"plane3", 0x30000, false},
    {"latin", 'A', false},
};

class CodePointTest : public ::testing::TestWithParam<CodePointCase> {};

TEST_P(CodePointTest, ClassifiesCodePoint) {
    const CodePointCase& c = GetParam();
    EXPECT_EQ(is_cjk_code_point(c.code_point), c.cjk);
    EXPECT_EQ(contains_cjk(utf8(c.code_point)), c.cjk);
    // The character counts wherever it stands, also after Latin text.
    EXPECT_EQ(contains_cjk("Meeting 10:30 " + utf8(c.code_point)), c.cjk);
}

INSTANTIATE_TEST_SUITE_P(Bounds, CodePointTest, ::testing::ValuesIn(CODE_POINT_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ContainsCjk, TextsWithoutCjk) {
    EXPECT_FALSE(contains_cjk(""));
    EXPECT_FALSE(contains_cjk("Team sync 2026 at 10:00"));
    EXPECT_FALSE(contains_cjk("Caf\xC3\xA9 \xE2\x82\xAC"));  // Latin-1 and the euro sign
    EXPECT_FALSE(contains_cjk("\xFF\xFE"));                  // invalid bytes
}

TEST(ContainsCjk, SupplementaryCharacterIsOneCodePoint) {
    // U+20BB7 in UTF-8: one code point of plane 2, not two surrogate halves.
    EXPECT_TRUE(contains_cjk("\xF0\xA0\xAE\xB7"));
}

}  // namespace
}  // namespace orvela
