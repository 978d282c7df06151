/*
 * Drives run_sync_workflow through detection, fetching, generating and uploading with lambdas in
 * place of the real collaborators. Each lambda answers from a fixture field and counts or keeps
 * what it was given, so a test sets fields, calls run() and then compares the log lines, the
 * report, the uploads and the stored record. The record is both input and output: a run loads it,
 * and a run that stores a document overwrites it for the next run in the same test. Tests that
 * loop over cases on one fixture therefore have to put the fields back themselves.
 */
#include "core/workflow/sync_workflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "support/temp_home.h"

namespace orvela {
namespace {

struct Line {
    LogLevel level;
    std::string text;
    // Compares level and text together, so an expected list of lines fails on a wrong severity as
    // well as on wrong wording or order.
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Line. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Line& line, std::ostream* out) {
    *out << log_level_name(line.level) << ": " << line.text;
}

// The record starts with STORED, and CREATED is what an upload returns when it made another
// document. They must differ, or a check on the record could not tell an overwritten id from a
// kept one.
const std::string STORED = "11111111-1111-4111-8111-111111111111";
const std::string CREATED = "22222222-2222-4222-8222-222222222222";

// A run whose collaborators are plain values: what the steps were given is kept for checks.
class SyncWorkflowTest : public ::testing::Test {
  public:
    // The lambdas capture this and read the fields when they are called, not here. A test can
    // therefore change a field at any time before run() and need not touch the steps again.
    SyncWorkflowTest() {
        steps.detect = [this] { return detected; };
        steps.fetch_day_map = [this] {
            // Counted before the throw, so a fetch that fails still shows as one attempt; the
            // "fetch failed" case relies on that.
            ++fetches;
            if (fetch_error)
                throw std::runtime_error(*fetch_error);
            CalendarFetchResult result(day_map);
            result.source_count = source_count;
            result.failed_sources = failed_sources;
            return result;
        };
        steps.generate_planner = [this](const DayMap&) {
            ++generations;
            // Only names a path and writes no file. The upload step below ignores the path, so no
            // test needs a real PDF.
            return GeneratedPlanner{home.path() / "Orvela" / "2026 Daily Planner.pdf", layout};
        };
        steps.device_filename = [] { return std::string("2026 Daily Planner.pdf"); };
        steps.ssh_password = [] { return std::string("secret"); };
        steps.load_device_record = [this] { return record; };
        steps.sync_document = [this](const std::filesystem::path&, const std::string& filename,
                                     const std::string& password, const std::string& stored_uuid,
                                     const ReplaceGuard& guard) {
            // Kept in the order file name, password, stored id; the expected uploads in the tests
            // are written in the same order.
            uploads.push_back({filename, password, stored_uuid});
            last_guard = guard;
            return upload_result;
        };
        // Writes to the field that load_device_record reads, so a second run in the same test sees
        // what the first one stored.
        steps.store_device_record = [this](const DeviceDocumentRecord& value) { record = value; };
        steps.store_last_sync = [this] { ++last_syncs; };
    }

    std::vector<Line> run(const RunControl& control = {}) {
        std::vector<Line> lines;
        // The report is replaced as a whole on each run, so a flag or outcome from an earlier run
        // in the same test cannot leak into the next check. The returned lines likewise belong to
        // this run alone.
        report = run_sync_workflow(
            steps,
            [&](LogLevel level, const std::string& text) {
                lines.push_back({level, text});
            },
            control);
        return lines;
    }

    static DayMap two_days() {
        auto event = std::make_shared<Event>();
        // One event object is entered three times: two entries on the first day and one on the
        // second. The log's "Found 3 events across 2 days" thus counts entries, not distinct
        // events.
        return DayMap{{"2026-01-01", {event, event}}, {"2026-01-02", {event}}};
    }

    // These members have to be public: the case tables below change them through a
    // SyncWorkflowTest reference, and a test class derived from the fixture could not reach
    // protected members that way.
    testing::TempHome home;
    SyncWorkflowSteps steps;
    DetectResult detected{true, std::string(CONNECTION_INFO_SSH)};
    DayMap day_map = two_days();
    std::optional<std::string> fetch_error;
    size_t source_count = 3;
    std::vector<std::string> failed_sources;
    // The sum is 431, the page count written out in the fingerprints and guard checks below.
    // Changing it here means changing those too.
    PlannerLayout layout{2026, false, 0, 13 + 53 + 365, ""};
    // Made from the same values as layout above, so by default the stored planner matches the new
    // one and replacing it is allowed. Tests that want a mismatch change one side.
    DeviceDocumentRecord record{STORED, planner_layout_fingerprint({2026, false, 0, 431, ""})};
    SyncResult upload_result{true, "\u2713 Document synced successfully", STORED, std::nullopt,
                             std::nullopt};
    std::vector<std::vector<std::string>> uploads;
    // Holds the guard of the latest upload only. A run that ends before uploading leaves the
    // earlier value in place.
    ReplaceGuard last_guard;
    int fetches = 0;
    int generations = 0;
    int last_syncs = 0;
    SyncRunReport report;
};

TEST_F(SyncWorkflowTest, SuccessfulRunLogsEveryStepAndStoresTheDocument) {
    // The upload is still handed STORED, while the record must end with CREATED. That shows the id
    // comes from the upload's answer and not from the record that was loaded.
    upload_result.doc_uuid = CREATED;
    const auto lines = run();
    EXPECT_EQ(lines, (std::vector<Line>{
                         {LogLevel::Info, "Detecting reMarkable device..."},
                         {LogLevel::Success, "\u2713 Device detected: USB Connected"},
                         {LogLevel::Info, "Fetching latest calendar events..."},
                         {LogLevel::Info, "Found 3 events across 2 days"},
                         {LogLevel::Info, "Generating updated planner PDF..."},
                         {LogLevel::Success, "PDF generated: 2026 Daily Planner.pdf"},
                         {LogLevel::Info, "Syncing to reMarkable device..."},
                         {LogLevel::Success, "\u2713 Successfully synced to device!"},
                         {LogLevel::Info, "File: 2026 Daily Planner.pdf | Events: 3"},
                         {LogLevel::Info, "\u2713 Document synced successfully"},
                     }));
    EXPECT_EQ(report.outcome, SyncRunOutcome::Synced);
    EXPECT_EQ(
        uploads,
        (std::vector<std::vector<std::string>>{{"2026 Daily Planner.pdf", "secret", STORED}}));
    EXPECT_TRUE(last_guard.allow_replace);
    // The guard carries the page count of the layout the generator returned, 13 + 53 + 365 = 431.
    EXPECT_EQ(last_guard.page_count, 431);
    EXPECT_EQ(record.doc_uuid, CREATED);
    EXPECT_EQ(record.layout, "year=2026;week_start=monday;note_pages=0;pages=431");
    EXPECT_EQ(last_syncs, 1);
}

TEST_F(SyncWorkflowTest, RunsThatDoNotUploadStoreNothing) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument so that the lambdas in the table need no capture. It
        // runs after the common reset, so each case states only what differs from a run that would
        // succeed.
        std::function<void(SyncWorkflowTest&)> arrange;
        SyncRunOutcome outcome;
        std::vector<Line> tail;
        int fetches;
    };
    const std::vector<Case> cases = {
        {"tablet absent",
         [](SyncWorkflowTest& t) {
             t.detected = {false, std::nullopt};
         },
         SyncRunOutcome::NotDetected,
         {{LogLevel::Info, "Detecting reMarkable device..."},
          {LogLevel::Error, "\u274c reMarkable not detected"},
          {LogLevel::Info, "Please connect device via USB and power it on"}},
         0},
        {"upload failed",
         [](SyncWorkflowTest& t) {
             t.upload_result = {false, "Upload Failed\n\nno route", {}, {}, {}};
         },
         SyncRunOutcome::UploadFailed,
         {{LogLevel::Info, "Syncing to reMarkable device..."},
          {LogLevel::Error, "\u2717 Sync failed: Upload Failed\n\nno route"}},
         1},
        {"fetch failed",
         [](SyncWorkflowTest& t) { t.fetch_error = "feed unreadable"; },
         SyncRunOutcome::Failed,
         {{LogLevel::Info, "Fetching latest calendar events..."},
          {LogLevel::Error, "\u2717 Error during sync: feed unreadable"}},
         1},
        // An empty planner must not replace the full one on the tablet.
        {"no calendar could be loaded",
         [](SyncWorkflowTest& t) {
             // Two sources and two failures leave nothing to show, so the run ends before
             // generating. An empty day map alone is not enough for that: the next test syncs one
             // when no source failed.
             t.day_map.clear();
             t.source_count = 2;
             t.failed_sources = {"https://a.example/work.ics", "file:///home/me/b.ics"};
         },
         SyncRunOutcome::NoCalendarData,
         {{LogLevel::Info, "Fetching latest calendar events..."},
          {LogLevel::Error,
           "\u2717 No calendar could be loaded (https://a.example/work.ics, "
           "file:///home/me/b.ics): nothing was generated or uploaded"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncWorkflowTest& t = *this;
        // Copied anew in each round because the record is the one field the loop does not reset.
        // All the others set below must be restored before arrange, or the change made by one case
        // would carry into the next.
        const auto before = t.record;
        t.fetches = 0;
        t.last_syncs = 0;
        t.detected = {true, std::string(CONNECTION_INFO_WEB)};
        t.fetch_error.reset();
        t.day_map = two_days();
        t.source_count = 3;
        t.failed_sources.clear();
        t.generations = 0;
        t.uploads.clear();
        // Returns CREATED while the record holds STORED, so a run that wrongly went on to upload
        // and store would change the record and be caught below.
        t.upload_result = {true, "\u2713 Document synced successfully", CREATED, std::nullopt,
                           std::nullopt};
        c.arrange(t);
        const auto lines = t.run();
        // Has to be fatal: with fewer lines than the tail, the subtraction in the next check would
        // step in front of the first element.
        ASSERT_GE(lines.size(), c.tail.size());
        // Only the last lines are compared, which lets a case leave out the earlier steps. For
        // "upload failed" that is the final two lines of a run that also logged detection,
        // fetching and generating.
        EXPECT_EQ(std::vector<Line>(lines.end() - static_cast<long>(c.tail.size()), lines.end()),
                  c.tail);
        EXPECT_EQ(t.report.outcome, c.outcome);
        EXPECT_EQ(t.fetches, c.fetches);
        // True when the upload was attempted, not when it worked. It is the one case here that
        // gets past fetching, so generation and upload are expected once there and not at all in
        // the others.
        const bool uploaded = c.outcome == SyncRunOutcome::UploadFailed;
        EXPECT_EQ(t.generations, uploaded ? 1 : 0);
        EXPECT_EQ(t.uploads.size(), uploaded ? 1u : 0u);
        EXPECT_EQ(t.last_syncs, 0);
        EXPECT_EQ(t.record.doc_uuid, before.doc_uuid);
        EXPECT_EQ(t.record.layout, before.layout);
    }
}

// Calendars that failed are named one per line; the others still make the planner. A
// source that loaded empty is no failure: that run syncs with nothing to warn about.
TEST_F(SyncWorkflowTest, SomeCalendarsFailedWarnsForEachAndSyncs) {
    struct Case {
        const char* name;
        std::vector<std::string> failed;
        DayMap day_map;
    };
    const Case cases[] = {
        {"two of three failed", {"https://a.example/x.ics", "webcal://b.example/y"}, two_days()},
        {"all loaded, all empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // source_count keeps its default of 3, so two failures still leave one calendar that
        // loaded, and the run goes on instead of ending with NoCalendarData.
        failed_sources = c.failed;
        day_map = c.day_map;
        generations = 0;
        const auto lines = run();
        EXPECT_EQ(report.outcome, SyncRunOutcome::Synced);
        EXPECT_EQ(generations, 1);
        std::vector<Line> after_fetch;
        // Collects from the fetching line up to, but not including, the line that starts with
        // "Found ". The second case has an empty day map, so the numbers in that line differ
        // between cases and are left out of the comparison.
        for (auto line = std::find(lines.begin(), lines.end(),
                                   Line{LogLevel::Info, "Fetching latest calendar events..."});
             line != lines.end() && line->text.rfind("Found ", 0) != 0; ++line) {
            after_fetch.push_back(*line);
        }
        std::vector<Line> expected = {{LogLevel::Info, "Fetching latest calendar events..."}};
        // One warning for each failed source, in the order the fetch returned them. With no
        // failures the expected list is just the fetching line, so an unwanted warning about empty
        // calendars would fail the comparison.
        for (const std::string& source : c.failed) {
            expected.push_back({LogLevel::Warning, "Calendar " + source +
                                                       " could not be loaded; the planner "
                                                       "leaves out its events"});
        }
        EXPECT_EQ(after_fetch, expected);
    }
}

TEST_F(SyncWorkflowTest, WebUploadKeepsTheStoredDocument) {
    // A successful upload without an id gives the workflow nothing to point the record at. Both
    // the old id and the old layout must stay, since the layout describes the document with that
    // id, yet the time of the last sync is still stored.
    upload_result.doc_uuid.reset();
    const auto before = record;
    run();
    EXPECT_EQ(report.outcome, SyncRunOutcome::Synced);
    EXPECT_EQ(record.doc_uuid, before.doc_uuid);
    EXPECT_EQ(record.layout, before.layout);
    EXPECT_EQ(last_syncs, 1);
}

TEST_F(SyncWorkflowTest, ChangedLayoutForbidsReplacingAndWarnsOnce) {
    struct Case {
        const char* name;
        PlannerLayout layout;
        std::string stored_layout;
        bool allow_replace;
        // The text expected between the brackets of the warning. It names only the fields that
        // differ, as "old → new" joined by commas: going from 0 to 2 note pages also moves the
        // page count from 431 to 1161, so both appear. Cases that allow replacing leave it empty.
        std::string change;
    };
    // An empty stored fingerprint offers nothing to compare, so it does not forbid replacing. A
    // missing or empty tablet name counts as paper-pro-move on either side, which is why the last
    // case reports a change to that name although its layout has none.
    const Case cases[] = {
        {"same layout",
         {2026, false, 0, 431, ""},
         "year=2026;week_start=monday;note_pages=0;pages=431",
         true,
         ""},
        {"no layout stored yet", {2026, false, 2, 1161, ""}, "", true, ""},
        {"more note pages",
         {2026, false, 2, 1161, ""},
         "year=2026;week_start=monday;note_pages=0;pages=431",
         false,
         "note pages 0 \u2192 2, pages 431 \u2192 1161"},
        {"another year",
         {2027, false, 0, 431, ""},
         "year=2026;week_start=monday;note_pages=0;pages=431",
         false,
         "year 2026 \u2192 2027"},
        {"weeks start on Sunday",
         {2026, true, 0, 431, ""},
         "year=2026;week_start=monday;note_pages=0;pages=431",
         false,
         "week start monday \u2192 sunday"},
        // Planners stored before there were tablet profiles were made for the default one.
        {"default tablet named",
         {2026, false, 0, 431, "paper-pro-move"},
         "year=2026;week_start=monday;note_pages=0;pages=431",
         true,
         ""},
        {"another tablet",
         {2026, false, 0, 431, "rm2"},
         "year=2026;week_start=monday;note_pages=0;pages=431",
         false,
         "tablet paper-pro-move \u2192 rm2"},
        {"between two other tablets",
         {2026, false, 0, 431, "paper-pro"},
         "year=2026;week_start=monday;note_pages=0;pages=431;device=rm2",
         false,
         "tablet rm2 \u2192 paper-pro"},
        {"back to the default tablet",
         {2026, false, 0, 431, ""},
         "year=2026;week_start=monday;note_pages=0;pages=431;device=paper-pro",
         false,
         "tablet paper-pro \u2192 paper-pro-move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout = c.layout;
        // Set for each case because the run before it stored the fingerprint of its own layout
        // here.
        record = {STORED, c.stored_layout};
        // The upload lambda does not act on the guard, so the answer a real upload would give is
        // chosen here: the same id when replacing is allowed, another one when it is not.
        upload_result.doc_uuid = c.allow_replace ? STORED : CREATED;
        const auto lines = run();
        EXPECT_EQ(last_guard.allow_replace, c.allow_replace);
        std::vector<Line> warnings;
        for (const Line& line : lines) {
            if (line.level == LogLevel::Warning)
                warnings.push_back(line);
        }
        if (c.allow_replace) {
            EXPECT_TRUE(warnings.empty());
        } else {
            // Fatal because the next line reads the first element.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].text,
                      "The planner's layout changed (" + c.change +
                          "), so it was uploaded as a new document instead of replacing the "
                          "earlier one; the earlier planner keeps its handwritten notes.");
        }
        // The new layout is stored in every case, also after a refused replacement. The next run
        // then compares against the document just uploaded and does not warn about the same change
        // again.
        EXPECT_EQ(record.layout, planner_layout_fingerprint(c.layout));
    }
}

TEST_F(SyncWorkflowTest, SshFailureBeforeAWebUploadIsOneWarningLine) {
    upload_result.doc_uuid.reset();
    // Three paragraphs separated by blank lines. The warning below must fit on one line, so it
    // keeps the first and the last, joined by an ellipsis, and drops the middle one.
    upload_result.ssh_fallback_reason =
        "Failed to sync via SSH: SSH Connection Failed: SSH Authentication Failed\n\nDeveloper "
        "Mode is enabled, but the SSH password is incorrect or missing.\n\nNote: The password "
        "changes each time Developer Mode is re-enabled.";
    const auto before = record;
    const auto lines = run();
    EXPECT_EQ(report.outcome, SyncRunOutcome::Synced);
    // The outcome is still Synced; this flag alone tells the caller that the planner arrived by
    // the other route.
    EXPECT_TRUE(report.synced_by_fallback);
    EXPECT_EQ(lines.back(),
              (Line{LogLevel::Warning,
                    "The SSH upload failed (Failed to sync via SSH: SSH Connection Failed: SSH "
                    "Authentication Failed \u2026 Note: The password changes each time Developer "
                    "Mode is re-enabled.), so the planner was uploaded through the USB web "
                    "interface as a new document; the earlier copy stays on the tablet until it "
                    "is deleted there."}));
    EXPECT_EQ(record.doc_uuid, before.doc_uuid);
    EXPECT_EQ(last_syncs, 1);

    // A plain web upload (no SSH tried) is an ordinary sync.
    upload_result.ssh_fallback_reason.reset();
    // Differs from the run above only in the missing fallback reason, so it is the reason, and not
    // the missing document id, that sets the flag.
    run();
    EXPECT_EQ(report.outcome, SyncRunOutcome::Synced);
    EXPECT_FALSE(report.synced_by_fallback);
}

TEST_F(SyncWorkflowTest, PageCountWarningFromTheUploadIsLogged) {
    upload_result.doc_uuid = CREATED;
    // The upload itself succeeded, so the text is passed on unchanged as the last line and the new
    // id is stored all the same.
    upload_result.guard_warning = "pages differ";
    const auto lines = run();
    EXPECT_EQ(lines.back(), (Line{LogLevel::Warning, "pages differ"}));
    EXPECT_EQ(record.doc_uuid, CREATED);
}

TEST_F(SyncWorkflowTest, AStopBetweenStepsEndsTheRunWithoutAnotherLineOrUpload) {
    const std::vector<Line> detected_lines{
        {LogLevel::Info, "Detecting reMarkable device..."},
        {LogLevel::Success, "\u2713 Device detected: USB Connected"}};
    std::vector<Line> up_to_generated = detected_lines;
    up_to_generated.insert(up_to_generated.end(),
                           {{LogLevel::Info, "Fetching latest calendar events..."},
                            {LogLevel::Info, "Found 3 events across 2 days"},
                            {LogLevel::Info, "Generating updated planner PDF..."},
                            {LogLevel::Success, "PDF generated: 2026 Daily Planner.pdf"}});
    // A stop is noticed at different points within a step. While detecting or fetching, the step's
    // result line is already suppressed: fetching ran once, yet no "Found" line follows. While
    // generating, "PDF generated" is still logged and the run ends before the upload.
    const struct {
        const char* name;
        RunStep stop_on;  // the stop flag is set as the run enters this step
        std::vector<Line> lines;
        std::vector<RunStep> steps;
        int fetches;
        int generations;
    } cases[] = {
        {"as detection begins",
         RunStep::Detecting,
         {{LogLevel::Info, "Detecting reMarkable device..."}},
         {RunStep::Detecting},
         0,
         0},
        {"as fetching begins",
         RunStep::Fetching,
         {detected_lines[0],
          detected_lines[1],
          {LogLevel::Info, "Fetching latest calendar events..."}},
         {RunStep::Detecting, RunStep::Fetching},
         1,
         0},
        // The planner is written; the stop is seen before the upload.
        {"while generating",
         RunStep::Generating,
         up_to_generated,
         {RunStep::Detecting, RunStep::Fetching, RunStep::Generating},
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // last_syncs is not reset with these, because a stopped run must never raise it; it stays
        // 0 through the whole loop.
        fetches = generations = 0;
        uploads.clear();
        // Declared inside the loop so that each case starts with the flag unset. The control holds
        // only a pointer to it, so it has to outlive the run.
        std::atomic<bool> stop = false;
        std::vector<RunStep> steps_told;
        RunControl control;
        control.stop = &stop;
        // Setting the flag from the progress call, instead of from another thread after a delay,
        // makes the run stop at the same point each time.
        control.progress = [&](const RunProgress& at) {
            steps_told.push_back(at.step);
            if (at.step == c.stop_on)
                stop = true;
        };
        EXPECT_EQ(run(control), c.lines);
        EXPECT_EQ(report.outcome, SyncRunOutcome::Stopped);
        EXPECT_EQ(steps_told, c.steps) << "no Done after a stop";
        EXPECT_EQ(fetches, c.fetches);
        EXPECT_EQ(generations, c.generations);
        EXPECT_TRUE(uploads.empty());
        EXPECT_EQ(last_syncs, 0);
    }

    // Not stopped: every step once, then Done, also when the tablet is absent.
    std::vector<RunStep> steps_told;
    // Has no stop flag set, so this control also covers runs that nobody can stop.
    RunControl control;
    control.progress = [&](const RunProgress& at) { steps_told.push_back(at.step); };
    run(control);
    EXPECT_EQ(report.outcome, SyncRunOutcome::Synced);
    EXPECT_EQ(steps_told, (std::vector{RunStep::Detecting, RunStep::Fetching, RunStep::Generating,
                                       RunStep::Uploading, RunStep::Done}));
    // The same control is used again and its callback appends to this vector, so the steps of the
    // first run have to go.
    steps_told.clear();
    detected = {false, std::nullopt};
    run(control);
    // Done marks the end of a run that was not stopped, not a success: it follows Detecting
    // directly when there is no tablet to sync to.
    EXPECT_EQ(steps_told, (std::vector{RunStep::Detecting, RunStep::Done}));
}

}  // namespace
}  // namespace orvela
