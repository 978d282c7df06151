// orvela-cli's tablet subcommands against the fake tablet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

using CliDeviceTest = FakeTabletTest;

TEST_F(CliDeviceTest, DetectPrintsTheConnectionInfoOrFails) {
    struct Case {
        const char* name;
        std::string web_answer;
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    };
    const Case cases[] = {
        {"web interface on", "200", {"detect"}, 0, "USB Web Interface\n"},
        {"web interface answers 404", "404", {"detect"}, 0, "USB Connected\n"},
        {"nothing on the SSH port", "200", {"detect", "--ssh-port", "9"}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tablet.set_web_answer(c.web_answer);
        const CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.out, c.out);
        if (c.exit_code == 3) {
            EXPECT_EQ(result.err,
                      "orvela-cli: error: reMarkable not detected at 10.11.99.1: connect it by "
                      "USB and wake it up\n");
        }
    }
}

class CliSyncTest : public FakeTabletTest {
  protected:
    void SetUp() override {
        FakeTabletTest::SetUp();
        if (IsSkipped())
            return;
        write_file(work.path() / "work.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                   "BEGIN:VEVENT\r\nUID:one@test\r\nDTSTAMP:20260101T000000Z\r\n"
                   "DTSTART:20260127T090000Z\r\nDTEND:20260127T100000Z\r\nSUMMARY:Review\r\n"
                   "END:VEVENT\r\nEND:VCALENDAR\r\n");
        write_file(work.path() / "password", tablet.password() + "\n");
        settings = {{"calendars",
                     {{{"url", "file://" + (work.path() / "work.ics").string()},
                       {"color", "#2196F3"},
                       {"name", "Work"}}}},
                    {"default_year", 2026},
                    {"timezone", "Europe/Berlin"},
                    {"sync_folder", (work.path() / "planners").string()},
                    {"pdf_filename", "2026 Daily Planner"}};
        save_settings();
    }

    std::filesystem::path config_file() const { return home.path() / ".orvela" / "config.json"; }
    void save_settings() { write_file(config_file(), settings.dump(2)); }
    nlohmann::ordered_json stored() const {
        return nlohmann::ordered_json::parse(read_file(config_file()));
    }
    CliResult sync(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"sync", "--password-file",
                                      (work.path() / "password").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_cli(args);
    }

    nlohmann::ordered_json settings;
};

TEST_F(CliSyncTest, SecondSyncReplacesAndMoreNotePagesMakeANewDocument) {
    const CliResult first = sync();
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("SUCCESS: \u2713 Successfully synced to device!\n"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("INFO: Found 1 events across 1 days\n"), std::string::npos);
    const std::string created = stored().at("device_doc_uuid");
    EXPECT_TRUE(tablet.has(created + ".pdf"));
    EXPECT_FALSE(stored().at("last_sync").is_null());
    tablet.put(created + "/page-40.rm", "handwriting for January 27");

    const CliResult second = sync();
    ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_EQ(stored().at("device_doc_uuid"), created);
    EXPECT_NE(
        second.err.find("Replacing existing document '2026 Daily Planner' (UUID: " + created + ")"),
        std::string::npos)
        << second.err;
    EXPECT_EQ(second.out.find("WARNING"), std::string::npos);
    const auto before_third = tablet.snapshot();

    settings = stored();
    settings["daily_note_pages"] = 1;
    save_settings();
    const CliResult third = sync();
    ASSERT_EQ(third.exit_code, 0) << third.out << third.err;
    const std::string replacement = stored().at("device_doc_uuid");
    EXPECT_NE(replacement, created);
    auto after = tablet.snapshot();
    for (const char* extension : {".metadata", ".content", ".pdf"}) {
        EXPECT_TRUE(after.erase(replacement + extension)) << extension;
    }
    EXPECT_EQ(after, before_third) << "the earlier planner and its notes stay untouched";
    EXPECT_NE(third.out.find("WARNING: The planner's layout changed (note pages 0 \u2192 1"),
              std::string::npos)
        << third.out;
    EXPECT_EQ(stored().at("device_doc_layout"),
              "year=2026;week_start=monday;note_pages=1;pages=796");
    EXPECT_EQ(tablet.systemctl_calls().size(), 3u);
}

TEST_F(CliSyncTest, ExitCodesTellWhatWentWrong) {
    const CliResult absent = sync({"--ssh-port", "9"});
    EXPECT_EQ(absent.exit_code, 3) << absent.err;
    EXPECT_NE(absent.out.find("ERROR: \u274c reMarkable not detected"), std::string::npos);

    tablet.set_upload_answer("500");
    write_file(work.path() / "password", "wrong");
    const CliResult failed = sync();
    EXPECT_EQ(failed.exit_code, 4) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("ERROR: \u2717 Sync failed: USB Web Interface Upload Failed"),
              std::string::npos)
        << failed.out;
    EXPECT_EQ(stored().count("device_doc_uuid"), 0u);

    const CliResult unreadable =
        run_cli({"sync", "--password-file", (work.path() / "missing").string()});
    EXPECT_EQ(unreadable.exit_code, 2);
    EXPECT_NE(unreadable.err.find("cannot read the password file"), std::string::npos);

    settings["calendars"] = nlohmann::ordered_json::array();
    save_settings();
    const CliResult no_calendars = sync();
    EXPECT_EQ(no_calendars.exit_code, 2);
    EXPECT_NE(no_calendars.err.find("Please add at least one calendar"), std::string::npos);
}

// Offline, every calendar fails: the full planner on the tablet and in the sync folder stays.
TEST_F(CliSyncTest, NoCalendarLoadedUploadsNothing) {
    const std::string first = "file://" + (work.path() / "gone.ics").string();
    const std::string second = "file://" + (work.path() / "lost.ics").string();
    settings["calendars"] = {{{"url", first}, {"color", "#2196F3"}, {"name", "Gone"}},
                             {{"url", second}, {"color", "#4CAF50"}, {"name", "Lost"}}};
    save_settings();
    const auto before = tablet.snapshot();
    const CliResult result = sync();
    EXPECT_EQ(result.exit_code, 5) << result.out << result.err;
    EXPECT_NE(result.out.find("ERROR: \u2717 No calendar could be loaded (" + first + ", " +
                              second + "): nothing was generated or uploaded\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Generating"), std::string::npos) << result.out;
    EXPECT_EQ(tablet.snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(work.path() / "planners" / "2026 Daily Planner.pdf"));
    EXPECT_EQ(stored().count("last_sync") ? stored().at("last_sync").is_null() : true, true);
}

}  // namespace
}  // namespace orvela::testing
