// `orvela-cli generate` end to end: a real planner file, and bad input refused cleanly.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_runner.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::run_cli;
using testing::TempDir;
using testing::TempHome;

// Taken from the source tree, so the sample that comes with the program is itself tested.
const std::string SAMPLE = std::string(ORVELA_SOURCE_DIR) + "/samples/sample-day-map.json";

// The page count is 13 pages, one for each week the year touches and one for each day. 2026 starts
// on a Thursday and touches 53 Monday weeks, so 13 + 53 + 365 = 431.
TEST(CliGenerate, WritesTheWholePlannerFromTheSample) {
    TempHome home;
    const auto output = home.path() / "planner.pdf";
    const auto result =
        run_cli({"generate", "--day-map", SAMPLE, "--year", "2026", "--output", output.string(),
                 "--color", "https://calendar.example.com/work.ics=#1F77B4"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Standard output carries the path and nothing else, so a script can use it as it is.
    EXPECT_EQ(result.out, output.string() + "\n");
    QPDF pdf;
    pdf.processFile(output.c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 431u);
}

// A day map read from a pipe, whose size is not known beforehand, gives the same planner as
// the file it came from.
TEST(CliGenerate, ReadsTheDayMapFromAPipeAsFromAFile) {
    TempHome home;
    std::string map_text;
    {
        // Binary mode keeps the bytes as they are, and the block closes the file before the text
        // is used.
        std::ifstream in(SAMPLE, std::ios::binary);
        map_text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Spaces after the last bracket are valid JSON, so the padding changes the length and not the
    // events.
    map_text.append(100 * 1024, ' ');  // spans several of the blocks a pipe is read in
    const auto map_file = home.path() / "map.json";
    testing::write_file(map_file, map_text);
    const auto from_file = home.path() / "file.pdf";
    const auto from_pipe = home.path() / "pipe.pdf";
    ASSERT_EQ(run_cli({"generate", "--day-map", map_file.string(), "--year", "2026", "--output",
                       from_file.string()})
                  .exit_code,
              0);
    // The second argument of run_cli becomes the program's standard input, which /dev/stdin then
    // opens like a file.
    const auto piped = run_cli(
        {"generate", "--day-map", "/dev/stdin", "--year", "2026", "--output", from_pipe.string()},
        map_text);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    // The comparison is byte for byte, so it also requires that two runs on the same input give
    // identical files: a creation time or a random id in the PDF would break it.
    EXPECT_EQ(testing::read_file(from_pipe), testing::read_file(from_file));
}

// 2028 starts on a Saturday, so with Sunday weeks the first week holds one day and the year
// touches 54 weeks. Each of the 366 days has its own page and five note pages: 13 + 54 + 366 * 6 =
// 2263.
TEST(CliGenerate, SundayWeeksAndNotePagesOfALeapYear) {
    TempHome home;
    const auto output = home.path() / "2028.pdf";
    const auto result = run_cli({"generate", "--year", "2028", "--week-starts-sunday",
                                 "--daily-note-pages", "5", "--output", output.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    QPDF pdf;
    pdf.processFile(output.c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 2263u);
}

TEST(CliGenerate, UsesTheStoredSettingsUnlessTheCommandLineOverridesThem) {
    TempHome home;
    const auto feed = home.path() / "one.ics";
    testing::write_file(feed,
                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                        "SUMMARY:Stored\r\nDTSTART:20270105T090000Z\r\n"
                        "DTEND:20270105T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Every setting the first run needs is stored here, so that generate can run with no options
    // at all.
    testing::write_file(home.path() / ".orvela" / "config.json",
                        R"({"calendars": [{"url": "file://)" + feed.string() +
                            R"(", "color": "#112233", "name": "One"}], "default_year": 2027,
                            "week_starts_sunday": true, "daily_note_pages": 1,
                            "timezone": "UTC", "sync_folder": ")" +
                            (home.path() / "planners").string() + R"(", "pdf_filename": "Mine"})");
    const auto stored = run_cli({"generate"});
    ASSERT_EQ(stored.exit_code, 0) << stored.err;
    // The stored name has no extension; the program adds .pdf. The planners folder does not exist
    // yet, so the run has to create it, unlike a missing folder given with --output, which is
    // refused.
    const auto stored_path = home.path() / "planners" / "Mine.pdf";
    EXPECT_EQ(stored.out, stored_path.string() + "\n");
    QPDF stored_pdf;
    stored_pdf.processFile(stored_path.c_str());
    // 2027 with Sunday weeks and one note page a day: 13 + 53 + 365 * 2.
    EXPECT_EQ(QPDFPageDocumentHelper(stored_pdf).getAllPages().size(), 796u);

    const auto output = home.path() / "override.pdf";
    // A zero on the command line must count as a given value and not as an absent one, or the
    // stored 1 would win. Without note pages the count is 13 + 53 + 365 = 431.
    const auto overridden =
        run_cli({"generate", "--daily-note-pages", "0", "--output", output.string()});
    ASSERT_EQ(overridden.exit_code, 0) << overridden.err;
    QPDF pdf;
    pdf.processFile(output.c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 431u);
}

// The page size comes from --device, else from the stored device_profile, else it is the
// default tablet's; a stored name that is no profile stops the run unless --device replaces it.
TEST(CliGenerate, TabletProfileFromTheOptionOrTheStore) {
    struct Case {
        const char* name;
        const char* stored;  // the device_profile member of the settings file, or none
        std::vector<std::string> args;
        int exit_code;
        // Written as pixels * 72 / pixels per inch, since a point is 1/72 inch: 954 * 72 / 264 is
        // about 260.2 points. Cases that fail leave both sizes at 0, and these are not checked.
        double width;  // of every page, in points
        double height;
    };
    // A stored null counts as nothing stored and gives the default size, whereas an empty text or
    // a number is an error like an unknown name.
    const std::vector<Case> cases = {
        {"nothing_stored", nullptr, {}, 0, 954 * 72.0 / 264, 1696 * 72.0 / 264},
        {"stored_null", "null", {}, 0, 954 * 72.0 / 264, 1696 * 72.0 / 264},
        {"stored", "\"paper-pro\"", {}, 0, 1620 * 72.0 / 229, 2160 * 72.0 / 229},
        {"option", nullptr, {"--device", "rm2"}, 0, 1404 * 72.0 / 226, 1872 * 72.0 / 226},
        {"option_over_stored",
         "\"rm2\"",
         {"--device", "paper-pro"},
         0,
         1620 * 72.0 / 229,
         2160 * 72.0 / 229},
        {"option_over_unknown_stored",
         "\"rm1\"",
         {"--device", "paper-pro-move"},
         0,
         954 * 72.0 / 264,
         1696 * 72.0 / 264},
        {"unknown_stored", "\"rm1\"", {}, 2, 0, 0},
        {"stored_not_text", "2", {}, 2, 0, 0},
        {"stored_empty_text", "\"\"", {}, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so a planner written by one case cannot be mistaken for the
        // output of the next.
        TempHome home;
        const auto config = home.path() / "settings.json";
        // The stored text is pasted in as raw JSON, which is why names bring their own quotes
        // while null and 2 have none; a null pointer leaves the member out altogether.
        testing::write_file(config, c.stored
                                        ? std::string(R"({"device_profile": )") + c.stored + "}"
                                        : std::string("{}"));
        const auto output = home.path() / "planner.pdf";
        std::vector<std::string> args = {"generate", "--config", config.string(), "--year",
                                         "2026",     "--output", output.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run_cli(args);
        ASSERT_EQ(result.exit_code, c.exit_code) << result.err;
        // The single error line must name the setting at fault and list the accepted names, so
        // that the user can mend the file from the message alone.
        if (c.exit_code != 0) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_NE(result.err.find("device_profile"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("paper-pro-move, paper-pro or rm2"), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(output));
            continue;
        }
        EXPECT_EQ(result.err, "");  // no warning, also not for a stored name --device replaces
        QPDF pdf;
        pdf.processFile(output.c_str());
        const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        ASSERT_EQ(pages.size(), 431u);
        // The first and last pages stand for the whole planner, which would show a size applied to
        // only the opening pages.
        for (QPDFPageObjectHelper page : {pages.front(), pages.back()}) {
            const QPDFObjectHandle::Rectangle box =
                page.getObjectHandle().getKey("/MediaBox").getArrayAsRectangle();
            EXPECT_EQ(box.llx, 0);
            EXPECT_EQ(box.lly, 0);
            // The PDF stores sizes as decimal text, so a size such as 260.1818... comes back
            // rounded; hence the small tolerance.
            EXPECT_NEAR(box.urx, c.width, 1e-3);
            EXPECT_NEAR(box.ury, c.height, 1e-3);
        }
    }
}

// Covers input refused for its content, its range or its place. Each case looks for a fragment of
// the message that tells its cause from the others, so a run that fails for another reason does
// not pass.
TEST(CliGenerate, BadInputGetsOneErrorLineAndWritesNothing) {
    TempHome home;
    const auto dir = home.path();
    // The first file breaks off inside an array and is not JSON at all; the second is valid JSON
    // but has a list where a day map needs an object. They must give different messages.
    testing::write_file(dir / "broken.json", "{\"2026-01-01\": [");
    testing::write_file(dir / "list.json", "[1, 2]");
    std::filesystem::create_directories(dir / "locked");
    // Without the write permission no file can be created in the folder, while read and execute
    // still let the test list it afterwards.
    std::filesystem::permissions(
        dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const auto out = (dir / "out.pdf").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        // Set for each case because the missing folder is itself a fault of the output path; the
        // others share one path that must stay unused.
        std::string output;
    };
    const std::vector<Case> cases = {
        {"missing_day_map", {"--day-map", (dir / "none.json").string()}, "cannot read", out},
        {"invalid_json", {"--day-map", (dir / "broken.json").string()}, "not valid JSON", out},
        {"not_a_day_map", {"--day-map", (dir / "list.json").string()}, "not a day map", out},
        {"year_zero", {"--year", "0"}, "between 1 and 9999", out},
        {"year_too_large", {"--year", "10000"}, "between 1 and 9999", out},
        {"malformed_colour", {"--color", "https://a=#12345"}, "#RRGGBB", out},
        {"colour_without_source", {"--color", "#123456"}, "SOURCE=#RRGGBB", out},
        {"missing_folder", {}, "does not exist", (dir / "nowhere" / "p.pdf").string()},
        {"hour_out_of_range", {"--start-hour", "24"}, "start-hour", out},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"generate", "--output", c.output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run_cli(args);
        // Only failure as such is required here, as the cases need not share one exit code.
        EXPECT_NE(result.exit_code, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(c.output));
    }
    if (::geteuid() != 0) {  // root writes into read-only folders anyway
        const auto locked = (dir / "locked" / "p.pdf").string();
        const auto result = run_cli({"generate", "--year", "2026", "--output", locked});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find("could not write the planner"), std::string::npos);
        // An empty folder shows that no temporary file was left there either.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
    }
}

// With no calendar loaded the planner would be empty: the earlier one stays and the exit
// code says why. With some loaded, each missing one is named and the planner is written.
TEST(CliGenerate, CalendarsThatCannotBeLoaded) {
    TempHome home;
    const auto output = home.path() / "planner.pdf";
    // home.path() is absolute, so the address gets its third slash from the path.
    const std::string good = "file://" + (home.path() / "good.ics").string();
    testing::write_file(home.path() / "good.ics",
                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                        "SUMMARY:Kept\r\nDTSTART:20260105T090000Z\r\n"
                        "DTEND:20260105T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const std::string gone = "file://" + (home.path() / "gone.ics").string();
    const std::string lost = "file://" + (home.path() / "lost.ics").string();

    // Plain text in place of a real planner makes it easy to see later whether the file was kept
    // or replaced.
    testing::write_file(output, "the earlier planner");
    const auto none = run_cli({"generate", "--year", "2026", "--timezone", "UTC", "--calendar",
                               gone, "--calendar", lost, "--output", output.string()});
    EXPECT_EQ(none.exit_code, 5) << none.err;
    EXPECT_EQ(testing::read_file(output), "the earlier planner");
    // Both sources appear in the order of their options, on one line.
    EXPECT_NE(none.err.find("orvela-cli: error: no calendar could be loaded (" + gone + ", " +
                            lost + "); nothing was written\n"),
              std::string::npos)
        << none.err;
    EXPECT_EQ(none.out, "");

    // The same output path is used again, so this run has to replace the text that the first one
    // left in place.
    const auto some = run_cli({"generate", "--year", "2026", "--timezone", "UTC", "--calendar",
                               gone, "--calendar", good, "--output", output.string()});
    EXPECT_EQ(some.exit_code, 0) << some.err;
    EXPECT_NE(some.err.find("orvela-cli: warning: calendar " + gone +
                            " could not be loaded; the planner leaves out its events\n"),
              std::string::npos)
        << some.err;
    // The calendar that did load must not be named in a warning.
    EXPECT_EQ(some.err.find(good + " could not"), std::string::npos) << some.err;
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // PDF header there and shows that the old text is gone.
    EXPECT_EQ(testing::read_file(output).rfind("%PDF-", 0), 0u);
}

TEST(CliGenerate, AFailedWriteLeavesTheEarlierPlannerWhole) {
    TempHome home;
    // The output path is an existing folder: the rename cannot replace it.
    const auto folder = home.path() / "out";
    const auto output = folder / "planner.pdf";
    // Creating the inner folder also makes planner.pdf a folder, and one that is not empty, so it
    // can be neither overwritten by a file nor removed as an empty folder.
    std::filesystem::create_directories(output / "keep");
    const auto result = run_cli({"generate", "--year", "2026", "--output", output.string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(std::filesystem::is_directory(output / "keep"));
    // Any other name in the folder would be a temporary file that the failed run did not clean up.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "planner.pdf") << "left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace orvela
