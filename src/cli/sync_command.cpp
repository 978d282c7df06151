#include "cli/sync_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/cli_error.h"
#include "cli/config_command.h"
#include "cli/run_settings.h"
#include "cli/tablet_options.h"
#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/time_zone.h"
#include "core/config/stored_run_settings.h"
#include "core/device/sync_manager.h"
#include "core/planner/enhanced_planner_generator.h"
#include "core/workflow/sync_workflow.h"

namespace orvela::cli {

namespace {

struct SyncOptions {
    std::string config_path;
    std::string password_file;
    std::optional<int> year;
    std::string timezone;
    TabletEndpoint endpoint;
};

// The password from a file, or from standard input for "-"; one final line end is dropped.
std::string read_password(const std::string& source) {
    std::ostringstream text;
    if (source == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            throw CliError("cannot read the password file " + source);
        text << in.rdbuf();
    }
    std::string password = text.str();
    if (!password.empty() && password.back() == '\n')
        password.pop_back();
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

std::string stored_text(const ConfigManager& config, const char* key) {
    const auto value = config.get(key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::filesystem::path stored_sync_folder(const ConfigManager& config) {
    const std::string folder = stored_text(config, "sync_folder");
    return folder.empty() ? default_sync_folder() : std::filesystem::path(folder);
}

void run(const SyncOptions& options) {
    const std::unique_ptr<ConfigManager> config = open_config(options.config_path);
    const int year = resolve_year(options.year, *config);
    const StoredCalendars calendars = stored_calendars(*config);
    if (calendars.sources.empty()) {
        throw CliError("Please add at least one calendar (orvela-cli config set calendars ...)");
    }
    const std::string timezone = resolve_time_zone(options.timezone, *config, year);
    std::string password;
    if (!options.password_file.empty()) {
        password = read_password(options.password_file);
    } else {
        try {
            password = stored_text(*config, "ssh_password");
        } catch (const CredentialStoreError& error) {
            std::cerr << "orvela-cli: warning: the stored SSH password cannot be read ("
                      << error.what() << "); use --password-file\n";
        }
    }

    RemarkableSyncManager manager(stored_sync_folder(*config), options.endpoint,
                                  config->config_dir() / "known_hosts");
    const CalendarFetcher fetcher;

    SyncWorkflowSteps steps;
    use_sync_manager(steps, manager);
    steps.fetch_day_map = [&] {
        return fetcher.fetch_calendars(calendars.sources, timezone, year);
    };
    steps.generate_planner = [&](const DayMap& day_map) {
        const PlannerSettings settings = stored_planner_settings(*config, year);
        EnhancedPlannerGenerator generator(settings);
        const std::filesystem::path path = config->get_pdf_path(year);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        generator.generate(path, &day_map, &calendars.colors);
        return GeneratedPlanner{path,
                                {year, settings.week_starts_sunday, settings.daily_note_pages,
                                 generator.total_pages()}};
    };
    steps.device_filename = [&] { return config->get_pdf_filename(year); };
    steps.ssh_password = [&] { return password; };
    steps.load_device_record = [&] {
        return DeviceDocumentRecord{stored_text(*config, "device_doc_uuid"),
                                    stored_text(*config, "device_doc_layout")};
    };
    steps.store_device_record = [&](const DeviceDocumentRecord& record) {
        config->set("device_doc_uuid", record.doc_uuid);
        config->set("device_doc_layout", record.layout);
    };
    steps.store_last_sync = [&] { config->update_last_sync(); };

    const SyncRunReport report =
        run_sync_workflow(steps, [](LogLevel level, const std::string& message) {
            std::cout << log_level_name(level) << ": " << message << "\n";
            std::cout.flush();
        });
    switch (report.outcome) {
        case SyncRunOutcome::Synced:
            return;
        case SyncRunOutcome::NotDetected:
            throw CliError("the tablet was not detected", EXIT_NOT_DETECTED);
        case SyncRunOutcome::UploadFailed:
            throw CliError("the planner could not be put on the tablet", EXIT_UPLOAD_FAILED);
        case SyncRunOutcome::NoCalendarData:
            throw CliError("no calendar could be loaded; nothing was generated or uploaded",
                           EXIT_NO_CALENDAR_DATA);
        case SyncRunOutcome::Failed:
            break;
    }
    throw CliError("the sync run failed", 1);
}

}  // namespace

void add_sync_command(CLI::App& app) {
    auto options = std::make_shared<SyncOptions>();
    CLI::App* command = app.add_subcommand(
        "sync",
        "Generate the planner from the stored settings and calendars and put it on the tablet "
        "(SSH replace-in-place with the stored password, else the USB web interface).");
    add_config_file_option(*command, options->config_path);
    command->add_option("--password-file", options->password_file,
                        "Read the tablet's SSH password from FILE (\"-\": standard input) "
                        "instead of the credential store");
    command->add_option("--year", options->year,
                        "Planner year, 1 to 9999 (default: the stored default_year)");
    command->add_option("--timezone", options->timezone,
                        "IANA time-zone name (default: the stored timezone, else this machine's)");
    add_tablet_endpoint_options(command, options->endpoint);
    command->footer(
        "Progress lines go to standard output as LEVEL: message.\n"
        "Exit codes: 0 synced, 3 tablet not detected, 4 upload failed, 5 no calendar could be "
        "loaded (nothing generated or uploaded), 2 bad options or settings (no calendars, "
        "unreadable password file), 1 any other failure.");
    command->callback([options] { run(*options); });
}

}  // namespace orvela::cli
