// Tablet profiles: the table and its lookups, and whole planners on every tablet: the page
// size from the table on every page, the same page map and links everywhere, every link
// target defined, and a file qpdf finds clean.
#include "core/planner/device_profile.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/date_utils.h"
#include "core/utils/fonts.h"
#include "support/recording_canvas.h"
#include "support/run_command.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::DrawOp;
using testing::RecordingCanvas;
using Object = QPDFObjectHandle;

TEST(DeviceProfiles, TableGivesPageSizesFromPixelsAndDensity) {
    // A row gives the pixels and density the table must hold and the page size in points they must
    // lead to.
    struct Case {
        const char* name;
        int width_pixels;
        int height_pixels;
        int density;
        double width_points;
        double height_points;
    };
    // Points are pixels times 72 divided by the density, written here as reduced fractions. For
    // the first row 954 * 72 / 264 = 2862 / 11, about 260.18 pt, and 1696 * 72 / 264 = 5088 / 11,
    // about 462.55 pt.
    const Case cases[] = {
        {"paper-pro-move", 954, 1696, 264, 2862.0 / 11, 5088.0 / 11},
        {"paper-pro", 1620, 2160, 229, 116640.0 / 229, 155520.0 / 229},
        {"rm2", 1404, 1872, 226, 50544.0 / 113, 67392.0 / 113},
    };
    // The rows below are looked up by name, so an extra profile in the table would go unnoticed
    // without this count. A new tablet needs a row here, in the names text at the end and in the
    // cases of LargerPagesUseTheirRoom.
    ASSERT_EQ(device_profiles().size(), std::size(cases));
    EXPECT_EQ(device_profiles().front(), DEFAULT_DEVICE_PROFILE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceProfile* profile = find_device_profile(c.name);
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->name, c.name);
        EXPECT_EQ(profile->width_pixels, c.width_pixels);
        EXPECT_EQ(profile->height_pixels, c.height_pixels);
        EXPECT_EQ(profile->pixels_per_inch, c.density);
        EXPECT_DOUBLE_EQ(profile->page_width(), c.width_points);
        EXPECT_DOUBLE_EQ(profile->page_height(), c.height_points);
    }
    // The default's page is the one every planner had before there were profiles, to the bit.
    EXPECT_EQ(DEFAULT_DEVICE_PROFILE.page_width(), REMARKABLE_WIDTH);
    EXPECT_EQ(DEFAULT_DEVICE_PROFILE.page_height(), REMARKABLE_HEIGHT);
    // Settings that name no device plan for the default tablet.
    EXPECT_EQ(PlannerSettings{}.device, DEFAULT_DEVICE_PROFILE);
    // The names stand in table order, with "or" before the last, so reordering the table changes
    // this text and the warning that quotes it.
    EXPECT_EQ(device_profile_names(), "paper-pro-move, paper-pro or rm2");
}

TEST(DeviceProfiles, UnknownNamesFallBackToTheDefaultWithOneWarning) {
    // A lookup needs the exact name: case counts, a trailing space counts, and neither a prefix of
    // a known name ("paper") nor a longer name that begins with one ("paper-pro-max") matches.
    for (const char* name : {"", "RM2", "rm2 ", "rm1", "paper-pro-max", "paper"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find_device_profile(name), nullptr);
        std::vector<std::string> lines;
        const DeviceProfile& profile = device_profile_or_default(
            name, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(profile, DEFAULT_DEVICE_PROFILE);
        // The count must be checked before lines[0] is read, and it also holds the fallback to a
        // single line per call.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "Warning: Unknown tablet profile \"" + std::string(name) +
                                "\" (known: paper-pro-move, paper-pro or rm2); using "
                                "paper-pro-move");
        // The warning callback is optional: with {} in its place the fallback must still return
        // the default.
        EXPECT_EQ(device_profile_or_default(name, {}), DEFAULT_DEVICE_PROFILE);
    }
    // A known name returns its own profile and leaves the callback uncalled.
    std::vector<std::string> lines;
    EXPECT_EQ(device_profile_or_default("paper-pro",
                                        [&](const std::string& line) { lines.push_back(line); })
                  .name,
              "paper-pro");
    EXPECT_TRUE(lines.empty());
}

// A null start makes an all-day event, which gets no time fields; end is read only when start is
// given, so both may be null together. Times are plain "HH:MM" texts.
EventPtr event(const std::string& title, const char* start, const char* end) {
    auto record = std::make_shared<Event>();
    record->set("title", title);
    record->set("source_url", std::string("https://example.com/work.ics"));
    record->set("all_day", start == nullptr);
    if (start) {
        record->set("start_time", std::string(start));
        record->set("end_time", std::string(end));
    }
    return record;
}

// A day of every kind of content on every page: all-day events, overlapping and hidden timed
// events, more than a month cell and a week row show.
DayMap busy_days() {
    DayMap map;
    // 7 January lies in the week page "week2", which LargerPagesUseTheirRoom opens, and it is the
    // only one of the three days in that week. 31 December fills the last day page of the year.
    for (const char* day : {"2026-01-07", "2026-06-30", "2026-12-31"}) {
        EventList events = {event("Holiday", nullptr, nullptr), event("Offsite", nullptr, nullptr)};
        // Even numbers run from 10:00 to 12:30 and odd ones from 09:30 to 11:00, seven of each, so
        // all 14 overlap between 10:00 and 11:00. With the two all-day events a day holds 16, the
        // total that the week box counts below rest on.
        for (int i = 0; i < 14; ++i) {
            events.push_back(event("Meeting with a rather long title " + std::to_string(i),
                                   i % 2 ? "09:30" : "10:00", i % 2 ? "11:00" : "12:30"));
        }
        map[day] = events;
    }
    return map;
}

// Only the device differs between the planners of this file, which is what makes their page maps
// comparable. The one note page per day doubles the 365 day pages in the page counts below.
PlannerSettings settings_for(const DeviceProfile& profile) {
    PlannerSettings settings;
    settings.year = 2026;
    settings.start_hour = 8;
    settings.end_hour = 18;
    settings.daily_note_pages = 1;
    settings.device = profile;
    return settings;
}

struct Drawn {
    std::vector<std::string> page_names;                 // "" for unnamed pages
    std::vector<std::vector<std::string>> link_targets;  // per page, in drawing order
};

// After a render canvas.page is the number of pages, while op.page counts from zero, so both
// vectors can be sized first and indexed directly. Links keep their drawing order, so comparing
// two results also compares the order in which the links were drawn.
Drawn page_map_of(const RecordingCanvas& canvas) {
    Drawn drawn;
    drawn.page_names.assign(static_cast<size_t>(canvas.page), "");
    drawn.link_targets.resize(static_cast<size_t>(canvas.page));
    for (const DrawOp& op : canvas.ops) {
        if (op.kind == DrawOp::Kind::bookmark)
            drawn.page_names[static_cast<size_t>(op.page)] = op.text;
        if (op.kind == DrawOp::Kind::link)
            drawn.link_targets[static_cast<size_t>(op.page)].push_back(op.text);
    }
    return drawn;
}

// Every page's drawing stays on the page and reaches its right side and its header: a length
// still taken from another tablet's page leaves a page half drawn or runs off it.
TEST(DeviceProfilePlanner, EveryPageIsDrawnOverItsOwnPage) {
    const DayMap day_map = busy_days();
    RecordingCanvas default_canvas;
    // The default tablet's planner is the reference whose names and links the other planners must
    // repeat.
    EnhancedPlannerGenerator(settings_for(DEFAULT_DEVICE_PROFILE)).render(default_canvas, &day_map);
    const Drawn default_map = page_map_of(default_canvas);
    for (const DeviceProfile& profile : device_profiles()) {
        SCOPED_TRACE(std::string(profile.name));
        const double width = profile.page_width();
        const double height = profile.page_height();
        RecordingCanvas canvas;
        EnhancedPlannerGenerator(settings_for(profile)).render(canvas, &day_map);
        // One year page and 12 month pages make 13, then come 53 week pages and a day page and a
        // note page for each of 365 days: 796 in total. The check is fatal because the page map
        // comparisons mean little once the count is off.
        ASSERT_EQ(canvas.page, 13 + 53 + 365 * 2);

        const Drawn drawn = page_map_of(canvas);
        EXPECT_EQ(drawn.page_names, default_map.page_names);
        EXPECT_EQ(drawn.link_targets, default_map.link_targets);

        // The furthest right and top reached on each page. They start at 0, so a page with nothing
        // drawn on it fails the checks after the loop.
        std::vector<double> right(static_cast<size_t>(canvas.page), 0);
        std::vector<double> top(static_cast<size_t>(canvas.page), 0);
        for (const DrawOp& op : canvas.ops) {
            if (op.kind == DrawOp::Kind::bookmark || op.kind == DrawOp::Kind::show_page)
                continue;
            const auto page = static_cast<size_t>(op.page);
            // Operations without a branch below are judged by x1 and y1 alone; a text thus counts
            // by its starting point and not by its width.
            double x_end = op.x1;
            double y_end = op.y1;
            // Lines and links hold two end points or corners in x1, y1, x2 and y2, and max takes
            // the further one whichever way round they were drawn.
            if (op.kind == DrawOp::Kind::line || op.kind == DrawOp::Kind::link) {
                x_end = std::max(op.x1, op.x2);
                y_end = std::max(op.y1, op.y2);
            } else if (op.kind == DrawOp::Kind::rect || op.kind == DrawOp::Kind::round_rect) {
                // For rectangles x2 and y2 are the width and height, so they are added to the
                // corner instead of compared with it.
                x_end = op.x1 + op.x2;
                y_end = op.y1 + op.y2;
            } else if (op.kind == DrawOp::Kind::circle) {
                x_end = op.x1 + op.radius;
                y_end = op.y1 + op.radius;
            }
            // Either end of a line may be the left one, so both are looked at; other operations go
            // by x1.
            EXPECT_GE(std::min(op.x1, op.kind == DrawOp::Kind::line ? op.x2 : op.x1), 0)
                << "page " << page;
            EXPECT_LE(x_end, width) << "page " << page;
            EXPECT_LE(y_end, height) << "page " << page;
            right[page] = std::max(right[page], x_end);
            top[page] = std::max(top[page], y_end);
        }
        for (size_t page = 0; page < right.size(); ++page) {
            // Something must end within 20 pt of the right edge: on the default page, about 260.18
            // pt wide, beyond about 240.18. A length kept from a narrower page would stop short of
            // this on a wider one.
            EXPECT_GT(right[page], width - 20) << "page " << page;
            // The header's title stands on this baseline (its circles reach above it).
            EXPECT_GE(top[page], height - PAGE_MARGIN - TOP_PADDING) << "page " << page;
        }
    }
}

// The larger pages use their room: taller hour rows on the daily page (the same share of the
// page as on the default one), more boxes per column in the taller week rows, and mini-month
// numbers that grow with their cells yet stay inside them.
TEST(DeviceProfilePlanner, LargerPagesUseTheirRoom) {
    struct Case {
        const char* profile;
        size_t week_boxes;  // of the 16 events of the busy day
        bool larger_year_text;
    };
    // The boxes and the "+n" text must add up to the 16 events of the day: 9 boxes go with "+7",
    // and 12 boxes with "+4".
    const Case cases[] = {
        {"paper-pro-move", 9, false},
        {"paper-pro", 12, true},
        {"rm2", 12, true},
    };
    const DayMap day_map = busy_days();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The result is dereferenced unchecked, so the names in the cases must be ones the table
        // knows.
        const DeviceProfile& profile = *find_device_profile(c.profile);
        RecordingCanvas canvas;
        // The generator is kept in a variable because it is asked for a daily page number after
        // the render.
        EnhancedPlannerGenerator generator(settings_for(profile));
        generator.render(canvas, &day_map);
        const Drawn drawn = page_map_of(canvas);
        // Turns a destination name into a zero-based page index. A name that is not found gives
        // page_names.size(), one past the last page, rather than an error.
        const auto page_named = [&](const std::string& name) {
            return static_cast<int>(
                std::find(drawn.page_names.begin(), drawn.page_names.end(), name) -
                drawn.page_names.begin());
        };

        // Hour lines: grey, 0.5 pt, from the left margin; the last two are one hour apart.
        const int day_page =
            page_named("page" + std::to_string(generator._get_daily_page_number(Date{2026, 1, 7})));
        // 7 January is named "page72", six after "page66" for 1 January, but stands at index 13 +
        // 53 + 6 * 2 = 78, since note pages take up positions and no numbers. That is why the page
        // is looked up by name.
        std::vector<double> hour_lines;
        for (const DrawOp& line : canvas.of_kind(DrawOp::Kind::line, day_page)) {
            if (line.stroke_color == colors::GREY && line.line_width == 0.5 &&
                line.x1 == PAGE_MARGIN)
                hour_lines.push_back(line.y1);
        }
        // Guards the size() - 2 index below. The y values grow upwards and the lines are drawn
        // from the top down, so the earlier line minus the later one is positive.
        ASSERT_GE(hour_lines.size(), 3u);
        const double hour = hour_lines[hour_lines.size() - 2] - hour_lines.back();
        // An hour is 24 pt on the default page and grows with the page height: on rm2, about
        // 596.39 pt high, it comes to about 30.9 pt. The tolerance only absorbs rounding.
        EXPECT_NEAR(hour / profile.page_height(), 24 / REMARKABLE_HEIGHT, 1e-12);

        const int week_page = page_named("week2");
        // Just one day of this week has events, so the rounded boxes on the page can be counted as
        // that day's.
        EXPECT_EQ(canvas.of_kind(DrawOp::Kind::round_rect, week_page).size(), c.week_boxes);
        const std::vector<std::string> week_texts = canvas.texts(week_page);
        EXPECT_NE(std::find(week_texts.begin(), week_texts.end(),
                            "+" + std::to_string(16 - c.week_boxes)),
                  week_texts.end());

        // Each day number of the year page is followed by the link over its cell.
        const std::vector<DrawOp> year_ops = [&] {
            // Dropping the other kinds of drawing makes a day number and the link over its cell
            // neighbours in the list, which the pairwise walk below depends on.
            std::vector<DrawOp> ops;
            for (const DrawOp& op : canvas.ops) {
                if (op.page == 0 &&
                    (op.kind == DrawOp::Kind::text || op.kind == DrawOp::Kind::link))
                    ops.push_back(op);
            }
            return ops;
        }();
        size_t numbers = 0;
        // Writing the bound as i + 1 < size() keeps the look ahead inside the list and also holds
        // for an empty one, where size() - 1 would wrap round.
        for (size_t i = 0; i + 1 < year_ops.size(); ++i) {
            const DrawOp& text = year_ops[i];
            const DrawOp& cell = year_ops[i + 1];
            // rfind with position 0 is a prefix test: only links to "page..." names are day cells,
            // and pairs that end in a link to a month or week are passed over.
            if (text.kind != DrawOp::Kind::text || cell.kind != DrawOp::Kind::link ||
                cell.text.rfind("page", 0) != 0)
                continue;
            ++numbers;
            // On the default page the numbers are at most 5 pt, and on the two larger tablets they
            // must be above that.
            EXPECT_EQ(text.font_size > 5, c.larger_year_text) << text.text;
            EXPECT_GE(text.x1, cell.x1) << text.text;
            EXPECT_LE(text.x1 + string_width(text.text, text.font, text.font_size), cell.x2)
                << text.text;
            EXPECT_GE(text.y1, cell.y1) << text.text;
            // The digits are taken to reach 0.75 of the font size above the baseline, which is
            // 3.75 pt at size 5.
            EXPECT_LE(text.y1 + 0.75 * text.font_size, cell.y2) << text.text;
        }
        // The loop skips what does not match, so this count shows that it really met one cell for
        // each day of 2026.
        EXPECT_EQ(numbers, 365u);
    }
}

// The single quotes let a path with spaces reach the command as one argument; the path itself must
// contain no single quote.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

TEST(DeviceProfilePlanner, EveryTabletGetsAWholeCleanFile) {
    // Declared outside the loop, so the directory object outlives each QPDF that reads a file from
    // it.
    testing::TempHome home;
    const DayMap day_map = busy_days();
    for (const DeviceProfile& profile : device_profiles()) {
        SCOPED_TRACE(std::string(profile.name));
        const auto output = home.path() / (std::string(profile.name) + ".pdf");
        EnhancedPlannerGenerator(settings_for(profile)).generate(output, &day_map);

        // The handles taken from this object below depend on it, so it must be declared before
        // them and be destroyed after them.
        QPDF pdf;
        pdf.processFile(output.c_str());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        ASSERT_EQ(pages.size(), 13u + 53 + 365 * 2);
        std::set<std::string> destinations;
        // The destinations are read from the root node of the PDF name tree, which must hold its
        // /Names array itself; a tree split into /Kids would stop at the assertion.
        Object names = pdf.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names");
        ASSERT_TRUE(names.isArray());
        // A name tree array alternates names and values, so names are at 0, 2, 4 and so on.
        for (int i = 0; i + 1 < names.getArrayNItems(); i += 2)
            destinations.insert(names.getArrayItem(i).getUTF8Value());
        // 431 names for 796 pages: the 365 note pages have none. As the set drops duplicates, a
        // name defined twice would make the count too small.
        EXPECT_EQ(destinations.size(), 13u + 53 + 365);
        size_t links = 0;
        for (QPDFPageObjectHelper page : pages) {
            // getAttribute also finds a /MediaBox inherited from the page tree, and false asks for
            // no private copy, since the box is only read.
            const Object::Rectangle box =
                page.getAttribute("/MediaBox", false).getArrayAsRectangle();
            ASSERT_EQ(box.llx, 0);
            ASSERT_EQ(box.lly, 0);
            // The size is compared exactly after a trip through the file's text, so it must be
            // written with enough digits to read back as the same double.
            ASSERT_EQ(box.urx, profile.page_width());
            ASSERT_EQ(box.ury, profile.page_height());
            Object annotations = page.getObjectHandle().getKey("/Annots");
            // Pages without links may lack the array, and are skipped rather than failed.
            if (!annotations.isArray())
                continue;
            for (Object link : annotations.getArrayAsVector()) {
                ++links;
                ASSERT_TRUE(destinations.count(link.getKey("/Dest").getUTF8Value()))
                    << link.getKey("/Dest").getUTF8Value();
            }
        }
        // Keeps the check of the targets from passing because few or no links were found: there
        // must be more than 730.
        EXPECT_GT(links, 365u * 2);
        if (testing::have_program("qpdf")) {
            // Starting at -1 means that a status left unset is not taken for success. The qpdf
            // program exits with 0 only when it has neither errors nor warnings to report.
            int status = -1;
            const std::string report =
                testing::run_command("qpdf --check " + quoted(output), &status);
            EXPECT_EQ(status, 0) << report;
            EXPECT_NE(report.find("No syntax or stream encoding errors found"), std::string::npos)
                << report;
        }
    }
}

}  // namespace
}  // namespace orvela
