// The steps of one Sync run, shared by the window and the CLI: detect the tablet, fetch the
// calendars, generate the planner, upload it, and remember which tablet document holds it.
// The collaborators come in as functions, so the run is the same whatever stores the settings
// and whatever fetches the calendars.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/calendar/calendar_fetch_result.h"
#include "core/calendar/day_map.h"
#include "core/device/sync_manager.h"
#include "core/workflow/run_progress.h"
#include "core/workflow/workflow_log.h"

namespace orvela {

// What decides on which page each day lies. Handwriting on the tablet is kept per page, so a
// planner may replace an earlier one only when these are the same.
struct PlannerLayout {
    int year = 0;
    bool week_starts_sunday = false;
    int daily_note_pages = 0;
    int page_count = 0;
    // The tablet profile's name; the page size changes every page. Empty: the default.
    std::string device_profile;
};

// "year=2026;week_start=monday;note_pages=1;pages=765", stored as `device_doc_layout`, with
// ";device=rm2" behind it for a tablet other than the default (so the default's text stays as
// planners made before there were profiles have it).
std::string planner_layout_fingerprint(const PlannerLayout& layout);

struct GeneratedPlanner {
    std::filesystem::path path;
    PlannerLayout layout;
};

// The tablet document that holds the planner, as the configuration keeps it
// (`device_doc_uuid`, `device_doc_layout`); empty texts when unknown.
struct DeviceDocumentRecord {
    std::string doc_uuid;
    std::string layout;
};

struct SyncWorkflowSteps {
    std::function<DetectResult()> detect;
    // The day map of the stored calendars for the run's year and zone, with the calendars
    // that could not be loaded (a plain DayMap converts: no failures).
    std::function<CalendarFetchResult()> fetch_day_map;
    // Writes the planner PDF (creating its folder) and tells where and with which layout.
    std::function<GeneratedPlanner(const DayMap&)> generate_planner;
    // The planner's file name on the tablet (ends in ".pdf").
    std::function<std::string()> device_filename;
    // The tablet's SSH password; empty when none is stored.
    std::function<std::string()> ssh_password;
    std::function<DeviceDocumentRecord()> load_device_record;
    std::function<SyncResult(const std::filesystem::path& pdf, const std::string& filename,
                             const std::string& password, const std::string& stored_uuid,
                             const ReplaceGuard& guard)>
        sync_document;
    std::function<void(const DeviceDocumentRecord&)> store_device_record;
    std::function<void()> store_last_sync;
};

// Fills `detect` and `sync_document` from a sync manager, which must outlive the steps.
void use_sync_manager(SyncWorkflowSteps& steps, RemarkableSyncManager& manager);

enum class SyncRunOutcome {
    Synced,
    NotDetected,
    UploadFailed,
    NoCalendarData,  // no calendar could be loaded: nothing was generated or uploaded
    Failed,          // any other error (fetch, rendering, writing, saving)
    Stopped,         // the stop flag was seen between two steps: nothing more was done
};

struct SyncRunReport {
    SyncRunOutcome outcome = SyncRunOutcome::Failed;
    // The document identifier returned by the upload (absent after a web upload).
    std::optional<std::string> doc_uuid;
    // Synced, but through the web interface after the SSH upload failed: the tablet got
    // another copy of the planner instead of the earlier one being replaced.
    bool synced_by_fallback = false;
    int event_total = 0;
    int day_total = 0;
};

// Runs the steps in order and reports every step through `log`, and the step it enters
// through `control` (the counts within Fetching and Uploading come from the steps themselves).
// Never throws.
SyncRunReport run_sync_workflow(const SyncWorkflowSteps& steps, const WorkflowLog& log,
                                const RunControl& control = {});

}  // namespace orvela
