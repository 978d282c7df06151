/*
 * Turns the configuration store, a calendar fetcher and a sync manager into the callbacks of
 * SyncWorkflowSteps, then lets run_sync_workflow call them in its order. The callbacks capture the
 * arguments and locals of run_sync by reference, so they are valid only during that call.
 * Settings, password and document record are read when their step runs, so a run that ends early
 * does not touch them. Exceptions that reach run_sync become an ERROR line and a default report.
 */
#include "core/workflow/sync_run.h"

#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include "core/config/stored_run_settings.h"
#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

namespace {

// A missing key and a value that is not a string both give an empty text, so callers need only one
// test for "not stored".
std::string stored_text(const ConfigManager& config, std::string_view key) {
    const auto value = config.get(key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Hands the manager's byte counts to `control` while a run goes, whole percents only (the
// uploads report every chunk), and takes the callback off the manager at the end.
class UploadProgressScope {
  public:
    // Without a progress callback nothing is registered on the manager. Otherwise the lambda keeps
    // a reference to `control`, which must therefore outlive this scope.
    UploadProgressScope(RemarkableSyncManager& manager, const RunControl& control)
        : _manager(manager) {
        if (!control.progress)
            return;
        // 101 is a percentage that cannot occur, so the first report passes the comparison below
        // even at 0 percent.
        _manager.set_upload_progress([&control, last_percent = std::uint64_t{101}](
                                         std::uint64_t sent, std::uint64_t total) mutable {
            // The first branch also covers a total of 0, which would otherwise be a divisor. The
            // product is formed in long double because sent * 100 could overflow 64 bits; 1 of 3
            // bytes gives 33.3 and is cut to 33.
            const std::uint64_t percent =
                sent >= total ? 100
                              : static_cast<std::uint64_t>(static_cast<long double>(sent) * 100 /
                                                           static_cast<long double>(total));
            if (percent == last_percent)
                return;
            last_percent = percent;
            control.tell({RunStep::Uploading, sent, total});
        });
    }
    ~UploadProgressScope() { _manager.set_upload_progress({}); }
    UploadProgressScope(const UploadProgressScope&) = delete;
    UploadProgressScope& operator=(const UploadProgressScope&) = delete;

  private:
    RemarkableSyncManager& _manager;
};

}  // namespace

std::string stored_ssh_password(const ConfigManager& config) {
    return stored_text(config, SSH_PASSWORD_KEY);
}

std::filesystem::path stored_sync_folder(const ConfigManager& config) {
    const std::string folder = stored_text(config, "sync_folder");
    return folder.empty() ? default_sync_folder() : std::filesystem::path(folder);
}

SyncRunReport run_sync(ConfigManager& config, const CalendarFetcher& fetcher,
                       RemarkableSyncManager& manager, const SyncRunInputs& inputs,
                       const WorkflowLog& log, const RunControl& control) {
    try {
        const StoredCalendars calendars = calendar_sources_of(inputs.calendars);
        const int year = inputs.year;

        SyncWorkflowSteps steps;
        use_sync_manager(steps, manager);
        steps.fetch_day_map = [&] {
            return fetcher.fetch_calendars(calendars.sources, inputs.time_zone, year,
                                           [&control](size_t read, size_t total) {
                                               control.tell({RunStep::Fetching, read, total});
                                           });
        };
        steps.generate_planner = [&](const DayMap& day_map) {
            // A stored profile that the caller replaces is not warned about.
            PlannerSettings settings =
                stored_planner_settings(config, year, [&](const std::string& line) {
                    if (!inputs.device)
                        log(LogLevel::Warning, line);
                });
            // The replacement has to happen before the generator is built from the settings; the
            // layout returned below takes its device name from the same object.
            if (inputs.device)
                settings.device = *inputs.device;
            EnhancedPlannerGenerator generator(settings);
            const std::filesystem::path path = config.get_pdf_path(year);
            if (path.has_parent_path())
                std::filesystem::create_directories(path.parent_path());
            generator.generate(path, &day_map, &calendars.colors);
            return GeneratedPlanner{path,
                                    {year, settings.week_starts_sunday, settings.daily_note_pages,
                                     generator.total_pages(), std::string(settings.device.name)}};
        };
        steps.device_filename = [&] { return config.get_pdf_filename(year); };
        steps.ssh_password = [&] {
            // A password that is set but empty counts as an answer too: the credential store is
            // then not asked.
            if (inputs.password)
                return *inputs.password;
            try {
                return stored_ssh_password(config);
            } catch (const CredentialStoreError& error) {
                log(LogLevel::Warning, std::string("The stored SSH password cannot be read (") +
                                           error.what() + "); syncing without it");
                return std::string();
            }
        };
        steps.load_device_record = [&] {
            return DeviceDocumentRecord{stored_text(config, "device_doc_uuid"),
                                        stored_text(config, "device_doc_layout")};
        };
        steps.store_device_record = [&](const DeviceDocumentRecord& record) {
            config.set("device_doc_uuid", record.doc_uuid);
            config.set("device_doc_layout", record.layout);
        };
        steps.store_last_sync = [&] { config.update_last_sync(); };

        // Lives until run_sync_workflow has returned or thrown, so the manager does not keep a
        // callback that refers to `control` after the run.
        const UploadProgressScope upload_progress(manager, control);
        return run_sync_workflow(steps, log, control);
    } catch (const std::exception& error) {
        log(LogLevel::Error, std::string("\u2717 Error during sync: ") + error.what());
    } catch (...) {
        log(LogLevel::Error, "\u2717 Error during sync: unknown error");
    }
    // Reached only after an exception; the default report carries the outcome Failed.
    return SyncRunReport{};
}

}  // namespace orvela
