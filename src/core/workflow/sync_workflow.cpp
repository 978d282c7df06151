/*
 * Drives one Sync run through the callbacks in SyncWorkflowSteps and decides whether the upload
 * may replace the document of an earlier run. run_steps goes from detection to the stored record,
 * returning early with an outcome when a step yields nothing usable or a stop is seen. The layout
 * fingerprint links runs: it is stored with the document's identifier after an upload and compared
 * with the new planner's before the next one. run_sync_workflow wraps this and adds the closing
 * Done.
 */
#include "core/workflow/sync_workflow.h"

#include <exception>
#include <map>
#include <sstream>
#include <vector>

#include "core/planner/device_profile.h"

namespace orvela {

namespace {

// "year=2026;pages=765" becomes {year: 2026, pages: 765}. An item without "=" is dropped, and of a
// key that occurs twice the last value counts.
std::map<std::string, std::string> fingerprint_parts(const std::string& fingerprint) {
    std::map<std::string, std::string> parts;
    std::istringstream input(fingerprint);
    std::string item;
    while (std::getline(input, item, ';')) {
        const auto equals = item.find('=');
        if (equals != std::string::npos)
            parts[item.substr(0, equals)] = item.substr(equals + 1);
    }
    return parts;
}

// "note pages 1 → 2, pages 765 → 1130": what differs between two fingerprints.
std::string layout_changes(const std::string& before, const std::string& after) {
    const auto old_parts = fingerprint_parts(before);
    const auto new_parts = fingerprint_parts(after);
    // The order here is the order in the message, independent of the order in the fingerprint. A
    // part added to planner_layout_fingerprint needs an entry here to be named in the warning.
    const std::vector<std::pair<std::string, std::string>> labels = {{"year", "year"},
                                                                     {"week_start", "week start"},
                                                                     {"note_pages", "note pages"},
                                                                     {"pages", "pages"},
                                                                     {"device", "tablet"}};
    std::string changes;
    for (const auto& [key, label] : labels) {
        // A layout without a tablet is one of the default tablet.
        const std::string missing =
            key == "device" ? std::string(DEFAULT_DEVICE_PROFILE.name) : std::string("?");
        const auto old_value = old_parts.count(key) ? old_parts.at(key) : missing;
        const auto new_value = new_parts.count(key) ? new_parts.at(key) : missing;
        if (old_value == new_value)
            continue;
        if (!changes.empty())
            changes += ", ";
        changes += label + " " + old_value + " \u2192 " + new_value;
    }
    // The texts can differ although no labelled part does, for instance in a key not listed above;
    // then both are shown whole.
    return changes.empty() ? "layout " + before + " \u2192 " + after : changes;
}

// A message of several lines as one: its first line, and its last when there are more (the
// long texts open with what failed and end with the technical detail or the hint).
std::string one_line(const std::string& message) {
    // Blank lines are skipped, so "A\n\nB\nC\n" gives "A … C". A message with nothing but line
    // breaks comes back unchanged.
    std::vector<std::string> lines;
    std::istringstream input(message);
    std::string line;
    while (std::getline(input, line)) {
        if (!line.empty())
            lines.push_back(line);
    }
    if (lines.empty())
        return message;
    return lines.size() == 1 ? lines.front() : lines.front() + " \u2026 " + lines.back();
}

}  // namespace

// Fingerprints are compared as whole texts, so the order and spelling of the parts matter:
// changing either makes every stored layout differ, and the next sync then uploads a new document
// instead of replacing the earlier one.
std::string planner_layout_fingerprint(const PlannerLayout& layout) {
    std::string fingerprint = "year=" + std::to_string(layout.year) +
                              ";week_start=" + (layout.week_starts_sunday ? "sunday" : "monday") +
                              ";note_pages=" + std::to_string(layout.daily_note_pages) +
                              ";pages=" + std::to_string(layout.page_count);
    // An empty name and the default's own name give the same text, so switching between the two
    // does not count as a layout change.
    if (!layout.device_profile.empty() && layout.device_profile != DEFAULT_DEVICE_PROFILE.name)
        fingerprint += ";device=" + layout.device_profile;
    return fingerprint;
}

void use_sync_manager(SyncWorkflowSteps& steps, RemarkableSyncManager& manager) {
    steps.detect = [&manager] { return manager.detect_device(); };
    steps.sync_document = [&manager](const std::filesystem::path& pdf, const std::string& filename,
                                     const std::string& password, const std::string& stored_uuid,
                                     const ReplaceGuard& guard) {
        return manager.sync_document(pdf, filename, password, stored_uuid, guard);
    };
}

namespace {

// Each early return sets its outcome first. The report lives outside the try block, so totals
// gathered before an exception are still in it when the outcome becomes Failed.
SyncRunReport run_steps(const SyncWorkflowSteps& steps, const WorkflowLog& log,
                        const RunControl& control) {
    SyncRunReport report;
    // Sets the outcome as well as answering, so the caller can return the report as it is. It is
    // asked before and after the slow steps, since a step is not interrupted while it runs.
    const auto stopped = [&] {
        if (!control.stop_requested())
            return false;
        report.outcome = SyncRunOutcome::Stopped;
        return true;
    };
    try {
        if (stopped())
            return report;
        control.tell({RunStep::Detecting});
        log(LogLevel::Info, "Detecting reMarkable device...");
        const DetectResult detected = steps.detect();
        // Asked before the result is looked at: a run stopped during detection ends as Stopped
        // without an error line, even when no tablet was found.
        if (stopped())
            return report;
        if (!detected.connected) {
            log(LogLevel::Error, "\u274c reMarkable not detected");
            log(LogLevel::Info, "Please connect device via USB and power it on");
            report.outcome = SyncRunOutcome::NotDetected;
            return report;
        }
        log(LogLevel::Success, "\u2713 Device detected: " + detected.connection_info.value_or(""));

        if (stopped())
            return report;
        control.tell({RunStep::Fetching});
        log(LogLevel::Info, "Fetching latest calendar events...");
        const CalendarFetchResult fetched = steps.fetch_day_map();
        if (stopped())
            return report;
        // With no calendar at all the planner would be empty: it must not replace a full one.
        if (fetched.all_failed()) {
            log(LogLevel::Error, "\u2717 No calendar could be loaded (" +
                                     fetched.failed_source_list() +
                                     "): nothing was generated or uploaded");
            report.outcome = SyncRunOutcome::NoCalendarData;
            return report;
        }
        // A partial failure does not end the run: the planner is made from the calendars that did
        // load, with one warning for each that did not.
        for (const std::string& source : fetched.failed_sources) {
            log(LogLevel::Warning,
                "Calendar " + source + " could not be loaded; the planner leaves out its events");
        }
        const DayMap& day_map = fetched.day_map;
        // Adds up the lists of the days, so an event that stands under two days counts twice.
        for (const auto& [day, events] : day_map) {
            report.event_total += static_cast<int>(events.size());
        }
        report.day_total = static_cast<int>(day_map.size());
        log(LogLevel::Info, "Found " + std::to_string(report.event_total) + " events across " +
                                std::to_string(report.day_total) + " days");

        if (stopped())
            return report;
        control.tell({RunStep::Generating});
        log(LogLevel::Info, "Generating updated planner PDF...");
        const GeneratedPlanner planner = steps.generate_planner(day_map);
        log(LogLevel::Success, "PDF generated: " + planner.path.filename().string());

        // The last look at the stop flag. Once the upload begins the run goes through to its end,
        // so the tablet's new document and the stored record are not separated by a stop.
        if (stopped())
            return report;
        control.tell({RunStep::Uploading});

        log(LogLevel::Info, "Syncing to reMarkable device...");
        const std::string filename = steps.device_filename();
        const DeviceDocumentRecord stored = steps.load_device_record();
        const std::string fingerprint = planner_layout_fingerprint(planner.layout);
        ReplaceGuard guard;
        // Replacing is allowed when no document or no layout is recorded, or when the layouts are
        // equal. A stored layout with pages=765 against a new one with pages=1130 forbids it.
        guard.page_count = planner.layout.page_count;
        // A stored document whose pages lie elsewhere must not be replaced: its notes would
        // end up on the wrong days.
        guard.allow_replace =
            stored.doc_uuid.empty() || stored.layout.empty() || stored.layout == fingerprint;

        // The password is asked for only here, so runs that ended earlier have not read it.
        const SyncResult result = steps.sync_document(planner.path, filename, steps.ssh_password(),
                                                      stored.doc_uuid, guard);
        if (!result.success) {
            log(LogLevel::Error, "\u2717 Sync failed: " + result.message);
            report.outcome = SyncRunOutcome::UploadFailed;
            return report;
        }
        report.doc_uuid = result.doc_uuid;
        // Stored before the remaining lines and steps, so an exception there cannot lose the
        // identifier of a document already on the tablet. Without an identifier the earlier record
        // stays as it was.
        if (result.doc_uuid && !result.doc_uuid->empty()) {
            steps.store_device_record({*result.doc_uuid, fingerprint});
        }
        log(LogLevel::Success, "\u2713 Successfully synced to device!");
        log(LogLevel::Info,
            "File: " + filename + " | Events: " + std::to_string(report.event_total));
        log(LogLevel::Info, result.message);
        if (result.ssh_fallback_reason) {
            report.synced_by_fallback = true;
            log(LogLevel::Warning,
                "The SSH upload failed (" + one_line(*result.ssh_fallback_reason) +
                    "), so the planner was uploaded through the USB web interface as a new "
                    "document; the earlier copy stays on the tablet until it is deleted there.");
        }
        // Replacing is refused only with a stored layout that is not empty, so layout_changes has
        // a real text to compare. This warning takes precedence over the manager's own.
        if (!guard.allow_replace) {
            log(LogLevel::Warning,
                "The planner's layout changed (" + layout_changes(stored.layout, fingerprint) +
                    "), so it was uploaded as a new document instead of replacing the earlier "
                    "one; the earlier planner keeps its handwritten notes.");
        } else if (result.guard_warning) {
            log(LogLevel::Warning, *result.guard_warning);
        }
        steps.store_last_sync();
        report.outcome = SyncRunOutcome::Synced;
        return report;
    } catch (const std::exception& error) {
        log(LogLevel::Error, std::string("\u2717 Error during sync: ") + error.what());
    } catch (...) {
        log(LogLevel::Error, "\u2717 Error during sync: unknown error");
    }
    report.outcome = SyncRunOutcome::Failed;
    return report;
}

}  // namespace

SyncRunReport run_sync_workflow(const SyncWorkflowSteps& steps, const WorkflowLog& log,
                                const RunControl& control) {
    const SyncRunReport report = run_steps(steps, log, control);
    // Every run that was not stopped ends with Done, whatever its outcome.
    if (report.outcome != SyncRunOutcome::Stopped) {
        // The progress callback belongs to the caller and may throw; the outcome is already
        // settled and must still be returned.
        try {
            control.tell({RunStep::Done});
        } catch (...) {  // the step line only; the run has ended
        }
    }
    return report;
}

}  // namespace orvela
