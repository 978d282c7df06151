/*
 * Checks three ways of breaking a title into a limited number of lines: by a character budget, by
 * units in which a CJK character counts two, and by measured width. Two tables drive the first and
 * last through parameterized tests, and _wrap_text is also expected to hand text containing CJK to
 * the per-character packer. A fixed five-point measure makes the width cases computable by hand,
 * while one test at the end uses real font widths.
 */
#include "core/planner/text_wrap.h"

#include <gtest/gtest.h>

#include "core/utils/fonts.h"
#include "core/utils/utf8.h"
#include "daily_fixture.h"

namespace orvela {
namespace {

using Lines = std::vector<std::string>;

// One row of the budget table. The budget counts characters for Latin text and units for text with
// CJK in it; expected holds the exact lines, marks included.
struct BudgetCase {
    const char* name;
    std::string text;
    int budget;
    int max_lines;
    Lines expected;
};

// The leading :: is needed: inside orvela, plain testing means orvela::testing, where TempHome and
// CaseName are found, not GoogleTest.
class CharacterBudgetWrap : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(CharacterBudgetWrap, GivesTheExpectedLines) {
    const BudgetCase& c = GetParam();
    EXPECT_EQ(_wrap_text(c.text, c.budget, c.max_lines), c.expected);
}

// A word as long as the budget is cut when it starts a line: 10 letters at budget 10 become 7 plus
// "...". After another word it moves down whole, even at 20 letters. When words are left over, the
// mark replaces the last three letters, so "meeting" becomes "meet...". "Réunion" has 7 characters
// but 8 bytes, so counting bytes would reach the budget of 8 and cut it. In "Team 会议" the first
// line takes 4 + 1 + 2 = 7 units, and the next ideograph would make 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterBudgetWrap,
    ::testing::Values(
        BudgetCase{"empty_text_gives_one_empty_line", "", 10, 2, {""}},
        BudgetCase{"white_space_only_gives_one_empty_line", "   ", 10, 2, {""}},
        BudgetCase{"second_line_marked_when_words_are_left",
                   "Team meeting about budget",
                   10,
                   2,
                   {"Team", "meet..."}},
        BudgetCase{"word_of_exactly_the_budget_is_cut", "Abcdefghij", 10, 2, {"Abcdefg..."}},
        BudgetCase{"single_short_word", "Standup", 18, 2, {"Standup"}},
        BudgetCase{"surrounding_white_space_is_dropped", "  Lunch \t ", 18, 2, {"Lunch"}},
        BudgetCase{"mark_keeps_the_line_length",
                   "Quarterly planning review with finance",
                   10,
                   2,
                   {"Quarterly", "plann..."}},
        BudgetCase{"long_word_after_a_word_moves_uncut",
                   "Go Supercalifragilistic",
                   10,
                   3,
                   {"Go", "Supercalifragilistic"}},
        BudgetCase{
            "cut_word_then_next_word", "Supercalifragilistic day", 10, 2, {"Superca...", "day"}},
        BudgetCase{"all_words_shown_no_mark", "Team sync now", 10, 2, {"Team sync", "now"}},
        BudgetCase{"accented_letters_count_as_one", "Réunion équipe", 8, 2, {"Réunion", "équipe"}},
        // CJK text goes through the per-character packer, two units per ideograph.
        BudgetCase{"seven_ideographs", "一二三四五六七", 8, 2, {"一二三四", "五六七"}},
        BudgetCase{"ten_ideographs_end_in_two_dots",
                   "一二三四五六七八九十",
                   8,
                   2,
                   {"一二三四", "五六七.."}},
        BudgetCase{"mixed_latin_and_cjk", "Team 会议", 8, 2, {"Team 会", "议"}},
        BudgetCase{"mixed_breaks_inside_latin_word", "会议 Meeting", 8, 2, {"会议 Mee", "ting"}},
        BudgetCase{"single_ideograph_over_budget_still_shown", "一", 1, 2, {"一"}},
        BudgetCase{"hangul_and_kana_count_two", "회의かい", 4, 2, {"회의", "かい"}},
        BudgetCase{"cjk_after_latin_text_switches_rule",
                   "Weekly review 週報",
                   10,
                   2,
                   {"Weekly rev", "iew 週報"}}),
    testing::CaseName());

TEST(CjkWrap, OverflowMarkFitsTheBudget) {
    // The budget is reached in the middle of an ideograph: the mark replaces what is needed.
    EXPECT_EQ(_wrap_text_cjk("一二三四五六七八九", 7, 1), (Lines{"一二.."}));
    // Four letters fill the budget, and two of them give way to the two-unit mark. With ideographs
    // at budget 7, three take 6 units and the mark would make 8, so the third goes too, leaving 4
    // + 2 = 6.
    EXPECT_EQ(_wrap_text_cjk("abcdefgh", 4, 1), (Lines{"ab.."}));
}

TEST(CjkWrap, UnitsOfCharacters) {
    EXPECT_EQ(_ch_units(U'a'), 1);
    EXPECT_EQ(_ch_units(U' '), 1);
    EXPECT_EQ(_ch_units(U'会'), 2);
    EXPECT_EQ(_ch_units(U'\u3000'), 2);      // ideographic space
    EXPECT_EQ(_ch_units(U'\U00020000'), 2);  // beyond the BMP
    EXPECT_EQ(_ch_units(U'\U0001F600'), 1);  // an emoji is not CJK
}

// Five points per character: easy to reason about line widths.
double five_per_character(std::string_view text) {
    // Counts code points, not bytes, so a three-byte kana is as wide as a Latin letter.
    return 5.0 * static_cast<double>(utf8_to_code_points(text).size());
}

// One row of the width table; at five points per character, a width of 50 holds ten characters.
struct MeasuredCase {
    const char* name;
    std::string title;
    double width;
    int max_lines;
    Lines expected;
};

class MeasuredWrap : public ::testing::TestWithParam<MeasuredCase> {};

TEST_P(MeasuredWrap, GivesTheExpectedLines) {
    const MeasuredCase& c = GetParam();
    EXPECT_EQ(wrap_text_measured(c.title, c.width, c.max_lines, five_per_character), c.expected);
}

// A line may fill the width exactly: six ideographs measure 30 and stay whole, while eight are cut
// to three plus "...", again 30. "and some..." would be 55 wide, so another letter goes and "and
// som..." takes 50. At least one character is kept, even if the result is too wide. Unlike
// _wrap_text, white space alone gives an empty list. A space left before the mark is dropped, so
// "ab cd" ends as "ab...".
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasuredWrap,
    ::testing::Values(
        MeasuredCase{"fits_on_one_line", "Lunch", 50, 2, {"Lunch"}},
        MeasuredCase{"one_wide_word_cut_to_widest_prefix", "Budget", 20, 3, {"B..."}},
        MeasuredCase{"cut_keeps_at_least_one_character", "Wide", 2, 2, {"W..."}},
        MeasuredCase{"five_words_two_lines_marked",
                     "Buy milk and some eggs",
                     50,
                     2,
                     {"Buy milk", "and som..."}},
        MeasuredCase{
            "all_words_fit_in_the_lines", "Buy milk and eggs", 50, 2, {"Buy milk", "and eggs"}},
        MeasuredCase{"white_space_only_gives_no_lines", " \t ", 50, 2, {}},
        MeasuredCase{"cjk_title_is_one_word", "日本語の会議です", 30, 3, {"日本語..."}},
        MeasuredCase{"cjk_title_that_fits", "日本語の会議", 30, 3, {"日本語の会議"}},
        MeasuredCase{"marked_line_loses_trailing_space", "ab cd ef", 25, 1, {"ab..."}},
        MeasuredCase{"long_word_after_others_is_cut_to_the_width",
                     "Go Supercalifragilistic now",
                     50,
                     3,
                     {"Go", "Superca...", "now"}},
        MeasuredCase{"long_word_after_others_on_the_last_line",
                     "Go Supercalifragilistic now",
                     50,
                     2,
                     {"Go", "Superca..."}}),
    testing::CaseName());

TEST(MeasuredWrapWithFont, OneWordIsCutToTheWidestPrefixThatFits) {
    testing::TempHome home;
    const std::string& font = FONT_BOLD();
    const double available = 40;
    const std::string title = "Interdisciplinary";
    // Without a measuring function the call must use real font widths; the checks below hold it to
    // the bold font at size 8.
    const Lines lines = wrap_text_measured(title, available, 3);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    ASSERT_TRUE(line.ends_with("..."));
    const std::string prefix = line.substr(0, line.size() - 3);
    ASSERT_TRUE(title.starts_with(prefix));
    EXPECT_LE(string_width(line, font, 8), available);
    // One more letter must overflow, which proves the prefix is the widest and not just one that
    // fits. Adding one byte adds one letter because the title is plain ASCII.
    EXPECT_GT(string_width(title.substr(0, prefix.size() + 1) + "...", font, 8), available);
}

}  // namespace
}  // namespace orvela
