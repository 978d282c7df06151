// The Sync run assembled from the settings, against the fake tablet: its lines, the document it
// stores and replaces next time, the tablet absent, its steps with their counts, and the
// password it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/config/config_manager.h"
#include "core/workflow/sync_run.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

constexpr const char* EARLIER_SYNC = "2026-01-05T15:07:00.000000";

// Builds a calendar with a single one-hour event; only the identifier and the start vary. Lines
// end in CRLF, as the iCalendar format requires. The start is in UTC, so 20260127T090000Z is 10:00
// on 27 January in Berlin.
std::string one_event_feed(const std::string& uid, const std::string& start) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
           "BEGIN:VEVENT\r\nUID:" +
           uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
           "\r\nDURATION:PT1H\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A credential store that is locked: every read fails.
class LockedCredentialStore final : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string&) override {
        // This text turns up in brackets inside the warning that the last test looks for, so the
        // two must be changed together.
        throw CredentialStoreError("the keyring is locked");
    }
    void write(const std::string&, const std::string&) override {}
    void remove(const std::string&) override {}
    bool persistent() const override { return true; }
};

class SyncRunTest : public FakeTabletTest {
  protected:
    void SetUp() override {
        FakeTabletTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked here
        // before the rest of the setup goes on.
        if (IsSkipped())
            return;
        write_file(work.path() / "work.ics", one_event_feed("work@test", "20260127T090000Z"));
        write_file(work.path() / "home.ics", one_event_feed("home@test", "20260203T090000Z"));
        open_config(std::make_shared<InMemoryCredentialStore>());
    }

    void open_config(std::shared_ptr<CredentialStore> credentials) {
        // The old manager is destroyed before a new one opens the same config file, so two of them
        // never work on it at once.
        config.reset();
        config = std::make_unique<ConfigManager>(home.path() / ".orvela" / "config.json",
                                                 std::move(credentials));
        config->set("sync_folder", (work.path() / "planners").string());
        config->set("pdf_filename", "Work Planner");
        // A known old timestamp lets a test tell whether a run recorded a new sync or left the
        // value alone.
        config->set("last_sync", EARLIER_SYNC);
    }

    // Without a password argument the run falls back on the one kept in the settings, if there is
    // one.
    SyncRunReport run(RemarkableSyncManager& manager, std::optional<std::string> password = {}) {
        lines.clear();
        progress.clear();
        SyncRunInputs inputs;
        // The row with an empty address sits between two real ones to show that it is passed over
        // without ending the list.
        inputs.calendars = {{"file://" + (work.path() / "work.ics").string(), "#2196F3", "Work"},
                            {"", "#445566", "blank row"},
                            {"file://" + (work.path() / "home.ics").string(), "#E05A5A", "Home"}};
        inputs.year = 2026;
        inputs.time_zone = "Europe/Berlin";
        inputs.password = std::move(password);
        RunControl control;
        control.progress = [this](const RunProgress& at) {
            // The lock keeps the list whole if progress is reported from more than one thread.
            const std::lock_guard lock(progress_mutex);
            progress.push_back(at);
        };
        return run_sync(
            *config, fetcher, manager, inputs,
            [this](LogLevel level, const std::string& text) {
                lines.push_back(std::string(log_level_name(level)) + ": " + text);
            },
            control);
    }

    // A missing key and a value that is not a string both give "", so "" in a check means that no
    // text is stored.
    std::string stored(const char* key) const {
        const auto value = config->get(key);
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }
    // The year has to match inputs.year in run(), or the path would name another planner than the
    // one generated.
    std::filesystem::path planner() const { return config->get_pdf_path(2026); }

    std::unique_ptr<ConfigManager> config;
    // Initialised from the base fixture's work directory, which is constructed before this member.
    // One fetcher and its cache folder serve all runs of a test.
    CalendarFetcher fetcher{work.path() / "cache"};
    std::vector<std::string> lines;
    std::mutex progress_mutex;
    std::vector<RunProgress> progress;
};

TEST_F(SyncRunTest, SshRunStoresItsDocumentAndTheNextRunReplacesItInPlace) {
    // The password comes from the settings here and not from the call, and with the web interface
    // off SSH is the only route that can succeed.
    config->set("ssh_password", tablet.password());
    const auto manager = make_manager(false);
    // The two events fall on 27 January and 3 February, hence 2 events across 2 days. The second
    // run moves the later one to 4 February, which leaves both counts alone, so the same list fits
    // both runs.
    const std::vector<std::string> expected{
        "INFO: Detecting reMarkable device...",
        "SUCCESS: \u2713 Device detected: USB Connected",
        "INFO: Fetching latest calendar events...",
        "INFO: Found 2 events across 2 days",
        "INFO: Generating updated planner PDF...",
        "SUCCESS: PDF generated: Work Planner.pdf",
        "INFO: Syncing to reMarkable device...",
        "SUCCESS: \u2713 Successfully synced to device!",
        "INFO: File: Work Planner.pdf | Events: 2",
        "INFO: \u2713 Document synced successfully",
    };

    const SyncRunReport first = run(*manager);
    ASSERT_EQ(first.outcome, SyncRunOutcome::Synced);
    EXPECT_EQ(lines, expected);
    ASSERT_TRUE(first.doc_uuid);
    const std::string uuid = *first.doc_uuid;
    EXPECT_EQ(stored("device_doc_uuid"), uuid);
    // Only the start of the layout is pinned; the rest is left open, so the test does not depend
    // on it.
    EXPECT_EQ(stored("device_doc_layout").rfind("year=2026;week_start=monday;note_pages=0;", 0), 0u)
        << stored("device_doc_layout");
    EXPECT_EQ(tablet.get(uuid + ".pdf"), read_file(planner()));
    EXPECT_NE(stored("last_sync"), EARLIER_SYNC);

    // The user writes on the planner; the next run puts the new PDF under the same document.
    tablet.put(uuid + "/page-40.rm", "handwriting for January 27");
    write_file(work.path() / "home.ics", one_event_feed("home@test", "20260204T090000Z"));
    // With the first PDF gone, the file compared below can only be the one the second run
    // generated.
    std::filesystem::remove(planner());
    const SyncRunReport second = run(*manager);
    ASSERT_EQ(second.outcome, SyncRunOutcome::Synced);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(second.doc_uuid, uuid);
    EXPECT_EQ(stored("device_doc_uuid"), uuid);
    EXPECT_EQ(tablet.get(uuid + ".pdf"), read_file(planner()));
    EXPECT_EQ(tablet.get(uuid + "/page-40.rm"), "handwriting for January 27");
    const auto files = tablet.snapshot();
    // A second .metadata file would mean that the run had added a document instead of replacing
    // the stored one.
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const auto& file) { return file.first.ends_with(".metadata"); }),
              1);
}

TEST_F(SyncRunTest, AbsentTabletFetchesAndWritesNothing) {
    TabletEndpoint absent = endpoint();
    absent.ssh_port = CLOSED_PORT;
    absent.web_port = CLOSED_PORT;
    const auto manager = make_manager(absent);
    const SyncRunReport report = run(*manager);
    EXPECT_EQ(report.outcome, SyncRunOutcome::NotDetected);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "INFO: Detecting reMarkable device...",
                         "ERROR: \u274c reMarkable not detected",
                         "INFO: Please connect device via USB and power it on",
                     }));
    // Detection is followed directly by Done: no step in between may be reported when the tablet
    // is absent.
    EXPECT_EQ(progress, (std::vector<RunProgress>{{RunStep::Detecting}, {RunStep::Done}}));
    EXPECT_FALSE(std::filesystem::exists(planner()));
    EXPECT_EQ(stored("last_sync"), EARLIER_SYNC);
    EXPECT_EQ(stored("device_doc_uuid"), "");
}

TEST_F(SyncRunTest, StepsComeInOrderWithCalendarsAndBytesCounted) {
    const struct {
        const char* route;
        bool password;
        // Each row leaves one usable route: a password with the web off forces SSH, and no
        // password with the web on leads to the web interface. No password is stored in this test,
        // so nullopt really means none.
        bool web_on;
    } cases[] = {{"SSH", true, false}, {"web interface", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        const auto manager = make_manager(c.web_on);
        const SyncRunReport report =
            run(*manager, c.password ? std::optional(tablet.password()) : std::nullopt);
        ASSERT_EQ(report.outcome, SyncRunOutcome::Synced);
        // A document identifier comes back only from SSH, so its presence tells which route was
        // taken.
        EXPECT_EQ(report.doc_uuid.has_value(), c.password);

        std::vector<RunStep> steps;
        for (const RunProgress& at : progress) {
            // Repeats in a row are folded, so the three Fetching reports become one entry. A step
            // that came back later would be added again and fail the comparison.
            if (steps.empty() || steps.back() != at.step)
                steps.push_back(at.step);
        }
        EXPECT_EQ(steps, (std::vector{RunStep::Detecting, RunStep::Fetching, RunStep::Generating,
                                      RunStep::Uploading, RunStep::Done}));

        std::vector<RunProgress> fetching;
        std::vector<RunProgress> uploading;
        for (const RunProgress& at : progress) {
            if (at.step == RunStep::Fetching)
                fetching.push_back(at);
            // Uploading reports with a total of 0 carry no byte count and are left out, so the
            // checks below see real counts only.
            if (at.step == RunStep::Uploading && at.total > 0)
                uploading.push_back(at);
        }
        // The step, then the two feeds counted as they are read; the blank row is no calendar.
        EXPECT_EQ(fetching,
                  (std::vector<RunProgress>{
                      {RunStep::Fetching}, {RunStep::Fetching, 1, 2}, {RunStep::Fetching, 2, 2}}));
        ASSERT_FALSE(uploading.empty());
        const auto file_size = std::filesystem::file_size(planner());
        // Starts at 1 because each report is compared with the one before it; equal counts are
        // allowed, falling ones are not.
        for (size_t i = 1; i < uploading.size(); ++i)
            EXPECT_GE(uploading[i].done, uploading[i - 1].done);
        EXPECT_EQ(uploading.back().done, uploading.back().total);
        // Over SSH the file's bytes; through the web interface the form around them too.
        if (c.password)
            EXPECT_EQ(uploading.back().total, file_size);
        else
            EXPECT_GT(uploading.back().total, file_size);
    }
    // Only the second run went through the web interface.
    EXPECT_EQ(tablet.web_uploads().size(), 1u);
}

TEST_F(SyncRunTest, AnUnreadableStoredPasswordWarnsAndAGivenPasswordIsUsedInstead) {
    // Replaces the settings opened by SetUp with ones whose credential store fails on every read.
    open_config(std::make_shared<LockedCredentialStore>());
    // The first row has to read the stored password, fails, and goes on through the web interface
    // without an identifier. The second never needs the stored one, so it gives no warning and
    // uses SSH.
    const struct {
        const char* name;
        std::optional<std::string> password;
        bool warned;
        bool over_ssh;
    } cases[] = {
        {"stored password", std::nullopt, true, false},
        {"password handed in", tablet.password(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manager = make_manager(true);
        const SyncRunReport report = run(*manager, c.password);
        ASSERT_EQ(report.outcome, SyncRunOutcome::Synced);
        const auto warning = std::find(lines.begin(), lines.end(),
                                       "WARNING: The stored SSH password cannot be read (the "
                                       "keyring is locked); syncing without it");
        EXPECT_EQ(warning != lines.end(), c.warned);
        if (c.warned) {
            // The line before the warning shows when the password is read: at the start of the
            // upload, after the planner has been generated.
            EXPECT_EQ(*(warning - 1), "INFO: Syncing to reMarkable device...");
        }
        EXPECT_EQ(report.doc_uuid.has_value(), c.over_ssh);
    }
}

}  // namespace
}  // namespace orvela::testing
