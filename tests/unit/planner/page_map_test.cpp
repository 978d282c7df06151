// Page order, destination names and link targets of whole planners, on a recording canvas.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/fonts.h"
#include "support/recording_canvas.h"

namespace orvela {
namespace {

using testing::DrawOp;
using testing::RecordingCanvas;

// The outcome of one render, with the page names held both ways: page_names goes from zero-based
// page to name, page_of_name from name to page.
struct Planner {
    RecordingCanvas canvas;
    std::vector<std::string> page_names;  // "" for unnamed pages
    std::map<std::string, int> page_of_name;
};

std::unique_ptr<Planner> render(const PlannerSettings& settings) {
    auto planner = std::make_unique<Planner>();
    EnhancedPlannerGenerator generator(settings);
    // No day map is passed, so these planners hold no events and the tests see the bare page
    // structure.
    generator.render(planner->canvas);
    // canvas.page is the page count once rendering is done, so this must follow the render.
    planner->page_names.assign(static_cast<size_t>(planner->canvas.page), "");
    for (const DrawOp& op : planner->canvas.of_kind(DrawOp::Kind::bookmark)) {
        // A page may carry one bookmark at most; a second would overwrite the first name and is
        // reported here. The checks are non-fatal, so a caller still gets its planner.
        EXPECT_TRUE(planner->page_names[static_cast<size_t>(op.page)].empty());
        planner->page_names[static_cast<size_t>(op.page)] = op.text;
        // emplace leaves an existing entry alone and returns false for it, which reveals a
        // destination defined on two pages.
        EXPECT_TRUE(planner->page_of_name.emplace(op.text, op.page).second)
            << "duplicate destination " << op.text;
    }
    return planner;
}

PlannerSettings settings_for(int year, bool sunday, int notes = 0) {
    PlannerSettings settings;
    settings.year = year;
    settings.week_starts_sunday = sunday;
    settings.daily_note_pages = notes;
    return settings;
}

TEST(PageMap, PageCountsAndDailyNames) {
    struct Case {
        const char* name;
        int year;
        bool sunday;
        int notes;
        int pages;
        const char* first_day_name;
        const char* last_day_name;
    };
    // Pages are 13 + weeks + days * (1 + notes): 13 + 53 + 365 * 3 = 1161 with two notes, and 13 +
    // 54 + 366 * 6 = 2263 for the leap year 2028 with five. Day names are not positions:
    // 2025_monday has the same 431 pages as 2025_sunday, yet its days run from "page65" instead of
    // "page66".
    const std::vector<Case> cases = {
        {"2026_monday", 2026, false, 0, 431, "page66", "page430"},
        {"2026_sunday", 2026, true, 0, 431, "page66", "page430"},
        {"2026_two_notes", 2026, false, 2, 1161, "page66", "page430"},
        {"2025_sunday", 2025, true, 0, 431, "page66", "page430"},
        {"2025_monday", 2025, false, 0, 431, "page65", "page429"},
        {"2028_sunday_five_notes", 2028, true, 5, 2263, "page67", "page432"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto planner = render(settings_for(c.year, c.sunday, c.notes));
        // Fatal, because the indexes below are only valid when the page count is right.
        ASSERT_EQ(planner->canvas.page, c.pages);
        EXPECT_TRUE(planner->canvas.saved);
        EXPECT_EQ(planner->page_names[0], "page1");
        for (int m = 1; m <= 12; ++m) {
            EXPECT_EQ(planner->page_names[static_cast<size_t>(m)], "month" + std::to_string(m));
        }
        // A second generator with the same settings serves only to tell how many week pages there
        // are.
        const EnhancedPlannerGenerator generator(settings_for(c.year, c.sunday, c.notes));
        const int first_day_page = 13 + static_cast<int>(generator.week_starts().size());
        EXPECT_EQ(planner->page_names[static_cast<size_t>(first_day_page)], c.first_day_name);
        // The last day page is followed by its own notes, so it stands that many pages before the
        // end: 1161 - 1 - 2 = 1158 with two notes.
        EXPECT_EQ(planner->page_of_name.at(c.last_day_name), c.pages - 1 - c.notes);
        // Note pages follow each day page and bear no name.
        for (int n = 1; n <= c.notes; ++n) {
            EXPECT_EQ(planner->page_names[static_cast<size_t>(first_day_page + n)], "");
        }
    }
}

TEST(PageMap, SecondOfJanuaryWithTwoNotePages) {
    // With two notes a day takes three pages, so 2 January is at 13 + 53 + 3 = 69, counted from
    // zero, although its name says 67.
    const auto planner = render(settings_for(2026, false, 2));
    EXPECT_EQ(planner->page_of_name.at("page67"), 69);  // the 70th page of the file
}

TEST(PageMap, WeekPageNamesInPageOrder) {
    struct Case {
        const char* name;
        int year;
        bool sunday;
        std::vector<std::string> first_names;
        std::vector<std::string> last_names;
        size_t pages;
    };
    // Monday weeks bear ISO numbers, and the year is added only where the plain name is needed for
    // another week of the same planner. The first page of 2028 is week 52 of 2027 and becomes
    // "week52-2027" beside 2028's own week 52. The first page of 2027 is week 53 of 2026 but stays
    // "week53", as 2027 has no such week. Sunday weeks are simply counted from 1.
    const std::vector<Case> cases = {
        {"2026_sunday", 2026, true, {"week1", "week2"}, {"week52", "week53"}, 53},
        {"2026_monday", 2026, false, {"week1", "week2"}, {"week52", "week53"}, 53},
        {"2028_sunday", 2028, true, {"week1", "week2"}, {"week53", "week54"}, 54},
        // ISO week 1 of 2026 starts on 29 December 2025: the last page gets its own name.
        {"2025_monday", 2025, false, {"week1", "week2"}, {"week52", "week1-2026"}, 53},
        {"2027_monday", 2027, false, {"week53", "week1"}, {"week51", "week52"}, 53},
        {"2028_monday", 2028, false, {"week52-2027", "week1"}, {"week51", "week52"}, 53},
        {"2012_monday", 2012, false, {"week52-2011", "week1"}, {"week52", "week1-2013"}, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto planner = render(settings_for(c.year, c.sunday));
        // Week pages start at index 13, behind the year page and the 12 month pages.
        std::vector<std::string> names(
            planner->page_names.begin() + 13,
            planner->page_names.begin() + 13 + static_cast<long>(c.pages));
        EXPECT_EQ(names.size(), c.pages);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), c.first_names);
        EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), c.last_names);
        // The page right after the week pages is already a day page, which shows that there are no
        // more week pages than expected.
        EXPECT_EQ(planner->page_names[13 + c.pages].substr(0, 4), "page");
    }
}

TEST(PageMap, EveryLinkFindsItsPageAndWeekCirclesOpenTheDaysWeek) {
    // These years include both kinds of "week-year" names, at the start and at the end of a
    // planner, as well as planners with 54 week pages.
    for (int year : {2012, 2025, 2026, 2027, 2028}) {
        for (bool sunday : {false, true}) {
            SCOPED_TRACE(std::to_string(year) + (sunday ? " sunday" : " monday"));
            const auto planner = render(settings_for(year, sunday, 1));
            const EnhancedPlannerGenerator generator(settings_for(year, sunday, 1));
            const std::vector<Date> starts = generator.week_starts();
            for (const DrawOp& link : planner->canvas.of_kind(DrawOp::Kind::link)) {
                // at() below would throw on an unknown name, so the target is checked first. This
                // applies to every link, whichever page it is on.
                ASSERT_TRUE(planner->page_of_name.count(link.text)) << link.text;
                const int first_day_page = 13 + static_cast<int>(starts.size());
                // Links to other kinds of pages, and week links on the year, month and week pages,
                // are done once their target is known to exist.
                if (link.text.rfind("week", 0) != 0 || link.page < first_day_page)
                    continue;
                // A link to a week page from a daily or note page: the target week holds the day.
                const int week_index = planner->page_of_name.at(link.text) - 13;
                // With one note a day has two pages, and integer division maps both to the same
                // day: with 53 weeks, pages 66 and 67 give 0 and page 68 gives 1.
                const int day_index = (link.page - first_day_page) / 2;
                const Date day = add_days(Date{year, 1, 1}, day_index);
                const Date start = starts[static_cast<size_t>(week_index)];
                // The week is half-open: its start belongs to it and the day seven later does not.
                EXPECT_LE(start, day);
                EXPECT_LT(day, add_days(start, 7));
            }
        }
    }
}

TEST(PageMap, HeaderCirclesStandLeftOfTheRightAlignedTitle) {
    const auto planner = render(settings_for(2026, true, 1));
    // Page 13 is the first week page (28 Dec 2025 - 3 Jan 2026): "Y" at 34, "M" at 16.
    const auto texts = planner->canvas.of_kind(DrawOp::Kind::text, 13);
    ASSERT_GE(texts.size(), 3u);
    // The title is expected to be the first text drawn on the page, so a change in drawing order
    // breaks this lookup even if the page looks the same.
    const DrawOp& title = texts[0];
    EXPECT_EQ(title.text, "Dec 28, 2025 - Jan 3, 2026");
    EXPECT_EQ(title.font, FONT_BOLD());
    EXPECT_EQ(title.font_size, 12);
    EXPECT_DOUBLE_EQ(title.y1, REMARKABLE_HEIGHT - 48);
    // The title is right-aligned: its start plus its width ends 18 pt from the right edge. The
    // circles are placed from this start and so move with the length of the title.
    EXPECT_DOUBLE_EQ(title.x1 + string_width(title.text, FONT_BOLD(), 12), REMARKABLE_WIDTH - 18);
    const auto circles = planner->canvas.of_kind(DrawOp::Kind::circle, 13);
    const auto links = planner->canvas.of_kind(DrawOp::Kind::link, 13);
    ASSERT_EQ(circles.size(), 2u);
    // More links may follow on the page; the first two must belong to the header circles, in the
    // same order as the circles.
    ASSERT_GE(links.size(), 2u);
    const double offsets[] = {34, 16};
    // The week begins on 28 December, hence month12 for "M", though it also holds days of January.
    const char* targets[] = {"page1", "month12"};
    for (size_t i = 0; i < 2; ++i) {
        const double cx = title.x1 - offsets[i];
        // The centre is 44 pt below the top, 4 pt above the title's baseline.
        const double cy = REMARKABLE_HEIGHT - 44;
        EXPECT_DOUBLE_EQ(circles[i].x1, cx);
        EXPECT_DOUBLE_EQ(circles[i].y1, cy);
        EXPECT_EQ(circles[i].radius, 6);
        EXPECT_TRUE(circles[i].stroke);
        EXPECT_FALSE(circles[i].fill);
        // The link covers the square around the circle: with a radius of 6, its left and top edges
        // are 6 pt from the centre.
        EXPECT_DOUBLE_EQ(links[i].x1, cx - 6);
        EXPECT_DOUBLE_EQ(links[i].y2, cy + 6);
        EXPECT_EQ(links[i].text, targets[i]);
    }
    // The note page after 1 January carries "D", "Y", "M", "W" and leads back to its day.
    const int note_page = planner->page_of_name.at("page67") - 1;
    const auto note_links = planner->canvas.of_kind(DrawOp::Kind::link, note_page);
    ASSERT_GE(note_links.size(), 4u);
    EXPECT_EQ(note_links[0].text, "page66");
    EXPECT_EQ(note_links[3].text, "week1");
}

}  // namespace
}  // namespace orvela
