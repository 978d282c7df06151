// Whole Sync runs against the fake tablet: the run stores the document it made and replaces it
// next time, until the planner's layout changes.
#include <gtest/gtest.h>

#include "core/device/tablet_document_json.h"
#include "core/workflow/sync_workflow.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

// Drives the workflow through hand-made steps in place of real settings, feeds and PDF generation.
// The day map is empty, the generator writes a short text as the PDF, and the device record is a
// plain member that the load and store steps share. Every run gets a new manager, so only the
// record, note_pages and the tablet's files link one run to the next.
class SyncRunsTest : public FakeTabletTest {
  protected:
    SyncRunsTest() {
        steps.fetch_day_map = [] { return DayMap{}; };
        steps.generate_planner = [this](const DayMap&) {
            // With note_pages 0 this gives 13 + 53 + 365 = 431 pages, with 1 it gives 13 + 53 +
            // 730 = 796. The same number goes into the file's text and the layout, so both change
            // together.
            const int pages = 13 + 53 + 365 * (1 + note_pages);
            const auto path = make_pdf("2026 Daily Planner.pdf",
                                       "%PDF-1.4 planner with " + std::to_string(pages) + " pages");
            return GeneratedPlanner{path, {2026, false, note_pages, pages, ""}};
        };
        steps.device_filename = [] { return std::string("2026 Daily Planner.pdf"); };
        steps.ssh_password = [this] { return tablet.password(); };
        steps.load_device_record = [this] { return record; };
        steps.store_device_record = [this](const DeviceDocumentRecord& value) { record = value; };
        steps.store_last_sync = [this] { ++last_syncs; };
    }

    SyncRunReport run() {
        auto manager = make_manager(true);
        // The manager lives only for this call, so the steps are bound to the new one before each
        // workflow starts.
        use_sync_manager(steps, *manager);
        return run_sync_workflow(steps, [this](LogLevel level, const std::string& text) {
            log.push_back(std::string(log_level_name(level)) + ": " + text);
        });
    }

    SyncWorkflowSteps steps;
    DeviceDocumentRecord record;
    int note_pages = 0;
    int last_syncs = 0;
    // Never cleared between runs, so a count over it covers the whole test.
    std::vector<std::string> log;
};

TEST_F(SyncRunsTest, SecondRunReplacesAndChangedLayoutMakesANewDocument) {
    const auto first = run();
    ASSERT_EQ(first.outcome, SyncRunOutcome::Synced);
    ASSERT_TRUE(first.doc_uuid);
    const std::string created = *first.doc_uuid;
    EXPECT_EQ(record.doc_uuid, created);
    EXPECT_TRUE(tablet.has(created + ".content"));

    // The tablet opens the planner: it counts its pages and the user writes on one.
    const int first_pages = 13 + 53 + 365;
    auto content = nlohmann::ordered_json::parse(tablet.get(created + ".content"));
    // Set to 431, the same count the generator gave, so the tablet and the record agree before the
    // second run.
    content["pageCount"] = first_pages;
    tablet.put(created + ".content", content.dump());
    tablet.put(created + "/page-40.rm", "handwriting for January 27");

    const auto second = run();
    ASSERT_EQ(second.outcome, SyncRunOutcome::Synced);
    EXPECT_EQ(second.doc_uuid, created);
    EXPECT_EQ(record.doc_uuid, created);
    EXPECT_EQ(tablet.get(created + "/page-40.rm"), "handwriting for January 27");
    // Taken after the second run, so any difference found later comes from the third.
    const auto before_third = tablet.snapshot();

    note_pages = 1;
    const auto third = run();
    ASSERT_EQ(third.outcome, SyncRunOutcome::Synced);
    ASSERT_TRUE(third.doc_uuid);
    EXPECT_NE(*third.doc_uuid, created);
    EXPECT_EQ(record.doc_uuid, *third.doc_uuid);
    EXPECT_EQ(record.layout, "year=2026;week_start=monday;note_pages=1;pages=796");
    EXPECT_EQ(tablet.get(*third.doc_uuid + ".pdf"), "%PDF-1.4 planner with 796 pages");

    auto after = tablet.snapshot();
    for (const char* extension : {".metadata", ".content", ".pdf"}) {
        // Once the new document's three files are taken out, the rest must equal the earlier
        // snapshot exactly.
        after.erase(*third.doc_uuid + extension);
    }
    EXPECT_EQ(after, before_third) << "the earlier planner and its notes stay untouched";
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.rfind("WARNING: ", 0) == 0; }),
        1);
    EXPECT_EQ(last_syncs, 3);
    EXPECT_EQ(tablet.systemctl_calls().size(), 3u);
}

}  // namespace
}  // namespace orvela::testing
