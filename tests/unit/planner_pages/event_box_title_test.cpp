// Shortening of event-box titles, checked against a plain scan over every prefix.
#include "core/utils/fonts.h"
#include "core/utils/utf8.h"
#include "planner_page_fixture.h"

namespace orvela::testing {
namespace {

// A month box is 4 points narrower than its cell and its text gets 6 points less than the box, so
// a title has the cell width minus 10.
const double MONTH_AVAILABLE = (REMARKABLE_WIDTH - 20) / 7 - 10;
const double WEEK_AVAILABLE = (REMARKABLE_WIDTH - 70) * 0.85 / 3 - 10;

double box_width(const std::string& text) {
    return string_width(text, FONT_BOLD(), 5);
}

// Largest number of characters whose prefix with ".." fits, by trying every prefix.
size_t longest_fitting_prefix(const std::u32string& title, double available) {
    size_t best = 0;
    // Counts code points from 0 up to and including the whole title, and goes on after a prefix
    // that is too wide, so the answer needs no assumption about how width grows. Zero comes back
    // both when only ".." fits and when nothing does.
    for (size_t k = 0; k <= title.size(); ++k) {
        if (box_width(code_points_to_utf8(title.substr(0, k)) + "..") <= available)
            best = k;
    }
    return best;
}

struct TitleCase {
    const char* name;
    std::string title;
    double available;
};

// GoogleTest finds this by argument lookup and prints the case name in its output in place of the
// raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxTitleTest : public PlannerPageTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(BoxTitleTest, WholeWhenItFitsElseTheLongestFittingPrefix) {
    const TitleCase& c = GetParam();
    const std::string result = EnhancedPlannerGenerator::_shorten_box_title(c.title, c.available);
    // The whole title is measured without "..", so one that fits only without the dots must still
    // come back unchanged.
    if (box_width(c.title) <= c.available) {
        EXPECT_EQ(result, c.title);
        return;
    }
    const std::u32string chars = utf8_to_code_points(c.title);
    const size_t k = longest_fitting_prefix(chars, c.available);
    if (k > 2) {
        EXPECT_EQ(result, code_points_to_utf8(chars.substr(0, k)) + "..");
        EXPECT_LE(box_width(result), c.available);
    } else {
        // Not even three characters fit: the first available / 8 characters, overflowing.
        const auto count = static_cast<size_t>(c.available / 8);
        EXPECT_EQ(result, code_points_to_utf8(chars.substr(0, count)) + "..");
    }
}

// In the fallback 9 / 8 truncates to one character and 16 / 8 gives two. The characters of
// BeyondTheBmp take four UTF-8 bytes each, so a cut made by bytes could split one.
INSTANTIATE_TEST_SUITE_P(
    Titles, BoxTitleTest,
    ::testing::Values(
        TitleCase{"ShortFitsWhole", "Gym", MONTH_AVAILABLE},
        TitleCase{"LatinMonth", "Design review with the platform group", MONTH_AVAILABLE},
        TitleCase{"LatinWeek", "Design review with the platform group", WEEK_AVAILABLE},
        TitleCase{"JapaneseMonth", "プロジェクト定例会議", MONTH_AVAILABLE},
        TitleCase{"KoreanWeek", "주간 회의 및 분기 계획 검토", WEEK_AVAILABLE},
        TitleCase{"MixedWeek", "客戶拜訪 Client visit in Hsinchu", WEEK_AVAILABLE},
        TitleCase{"BeyondTheBmp", "𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈", MONTH_AVAILABLE},
        TitleCase{"NarrowBoxFallsBack", "WWWWWWWW", 9},
        TitleCase{"CjkNarrowBoxFallsBack", "會議會議會議", 16}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlannerPageTest, ThreeFittingCharactersAreKeptFewerFallBack) {
    const std::string title = "會議會議會議";
    // Exactly three characters and ".." fit: that prefix is kept.
    const double three = box_width("會議會..");
    // The available width equals the measured width exactly, so this passes only if a prefix that
    // just fits counts as fitting.
    EXPECT_EQ(EnhancedPlannerGenerator::_shorten_box_title(title, three), "會議會..");
    // Only two fit: available / 8 characters, cut between code points, never inside one.
    const double two = box_width("會議..");
    // If both widths were equal, three characters would fit here too and the fallback would not be
    // reached.
    ASSERT_LT(two, three);
    const auto count = static_cast<size_t>(two / 8);
    EXPECT_EQ(EnhancedPlannerGenerator::_shorten_box_title(title, two),
              code_points_to_utf8(utf8_to_code_points(title).substr(0, count)) + "..");
}

}  // namespace
}  // namespace orvela::testing
