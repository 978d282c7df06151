/*
 * Carries out one headless sync: it takes the settings folder's lock, settles the year, tablet,
 * calendars, zone and password, hands them to run_sync and turns the outcome into an exit code.
 * CLI11 fills a shared options object while parsing, and the command's callback reads it
 * afterwards. Bad settings or an unusable password file stop the run before run_sync starts. A
 * plain return means synced; the other outcomes leave as a CliError that carries their code.
 */
#include "cli/sync_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/cli_error.h"
#include "cli/config_command.h"
#include "cli/run_settings.h"
#include "cli/tablet_options.h"
#include "cli/time_zone_options.h"
#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/time_zone.h"
#include "core/config/stored_run_settings.h"
#include "core/device/sync_manager.h"
#include "core/utils/diagnostics.h"
#include "core/utils/file_descriptor.h"
#include "core/workflow/run_lock.h"
#include "core/workflow/sync_run.h"

namespace orvela::cli {

namespace {

// For year, timezone, device and password_file, an unset or empty value means the option was not
// given, and run falls back to what is stored.
struct SyncOptions {
    std::string config_path;
    std::string password_file;
    std::optional<int> year;
    std::string timezone;
    std::string device;
    TabletEndpoint endpoint;
};

// The whole of a regular file. Anything else is refused before a byte is read: a folder
// reads as nothing, and a FIFO or a device could keep the run waiting for ever (the file is
// opened without waiting for a FIFO's writer).
std::string read_password_file(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        throw CliError("cannot read the password file " + path + ": " + std::strerror(errno));
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the type checked belongs to the very file that is
    // read below, even if the path is replaced in between.
    if (::fstat(file.get(), &status) != 0) {
        throw CliError("cannot read the password file " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode))
        throw CliError("the password file " + path + " is a folder");
    if (!S_ISREG(status.st_mode))
        throw CliError("the password file " + path + " is not a regular file");
    std::string data;
    char buffer[4096];
    for (;;) {
        // A read may give fewer bytes than asked for, and 0 marks the end. A file of 5000 bytes
        // usually comes as 4096, then 904, then 0.
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            // A signal interrupted the call before it read a byte, so trying again loses and
            // repeats nothing.
            if (errno == EINTR)
                continue;
            throw CliError("cannot read the password file " + path + ": " + std::strerror(errno));
        }
        // The count is passed on because the buffer has no terminating zero and still holds older
        // bytes after a short read.
        data.append(buffer, static_cast<size_t>(count));
    }
    return data;
}

// The password from a file, or from standard input for "-"; one final line end is dropped.
// A source that was asked for and gives no password is an error, not "no password".
std::string read_password(const std::string& source) {
    std::string password;
    if (source == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        password = text.str();
    } else {
        password = read_password_file(source);
    }
    // The order matters: "secret\r\n" loses "\n" first and then "\r". Of "secret\n\n" one line end
    // stays, and spaces are kept as part of the password.
    if (!password.empty() && password.back() == '\n')
        password.pop_back();
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    // Tested after the trimming, so a source that holds just a line end counts as empty too.
    if (password.empty()) {
        throw CliError(source == "-" ? std::string("no password came on standard input")
                                     : "the password file " + source + " is empty");
    }
    return password;
}

// Turns a refused lock into exit code 1, which keeps it apart from the code 2 of bad options or
// settings.
RunLock take_run_lock(const std::filesystem::path& config_dir) {
    try {
        return RunLock(config_dir);
    } catch (const RunLockError& error) {
        throw CliError(error.what(), 1);
    }
}

void run(const SyncOptions& options) {
    // One run at a time per settings folder (the window's runs too): another run going on
    // refuses this one at once. The settings are read once the lock is held.
    const RunLock run_lock = take_run_lock(open_config(options.config_path)->config_dir());
    // The first opening just finds the folder to lock. Opening again under the lock picks up what
    // a run that ended in the meantime has stored.
    const std::unique_ptr<ConfigManager> config = open_config(options.config_path);
    const int year = resolve_year(options.year, *config);
    const DeviceProfile& device = resolve_device_profile(options.device, *config);
    std::vector<CalendarEntry> calendars = config->get_calendars();
    if (calendar_sources_of(calendars).sources.empty()) {
        throw CliError("Please add at least one calendar (orvela-cli config set calendars ...)");
    }
    const std::string timezone = resolve_time_zone(options.timezone, *config);
    // Called for its exception alone; the path it returns is not used here.
    stored_planner_path(*config, year);  // a stored planner name that is no file name stops here
    std::string password;
    if (!options.password_file.empty()) {
        password = read_password(options.password_file);
    } else {
        // Unlike a bad --password-file, an unreadable store does not end the run: the password
        // stays empty and the USB web interface can still be used.
        try {
            password = stored_ssh_password(*config);
        } catch (const CredentialStoreError& error) {
            std::cerr << "orvela-cli: warning: the stored SSH password cannot be read ("
                      << printable_message(error.what()) << "); use --password-file\n";
        }
    }

    RemarkableSyncManager manager(stored_sync_folder(*config), options.endpoint,
                                  config->config_dir() / "known_hosts");
    const CalendarFetcher fetcher;
    // The calendars are moved out here and must not be used afterwards. The inputs hold a pointer
    // to the device profile, which has to stay valid until run_sync returns.
    SyncRunInputs inputs{std::move(calendars), year, timezone, password, &device};
    const SyncRunReport report =
        run_sync(*config, fetcher, manager, inputs, [](LogLevel level, const std::string& message) {
            std::cout << printable_log_line(level, message) << "\n";
            // Output to a pipe or a file is buffered, so without the flush a reader would see the
            // progress lines late and in blocks.
            std::cout.flush();
        });
    switch (report.outcome) {
        case SyncRunOutcome::Synced:
            // The planner is on the tablet, yet the run ends with code 6 so that a script can
            // notice the extra copy.
            if (report.synced_by_fallback)
                throw CliError("", EXIT_SYNCED_BY_FALLBACK);  // the WARNING line says why
            return;
        case SyncRunOutcome::NotDetected:
            throw CliError("the tablet was not detected", EXIT_NOT_DETECTED);
        case SyncRunOutcome::UploadFailed:
            throw CliError("the planner could not be put on the tablet", EXIT_UPLOAD_FAILED);
        case SyncRunOutcome::NoCalendarData:
            throw CliError("no calendar could be loaded; nothing was generated or uploaded",
                           EXIT_NO_CALENDAR_DATA);
        // Both leave the switch for the throw below and so end with code 1.
        case SyncRunOutcome::Failed:
        case SyncRunOutcome::Stopped:  // nothing stops this run
            break;
    }
    throw CliError("the sync run failed", 1);
}

}  // namespace

void add_sync_command(CLI::App& app) {
    // CLI11 keeps references to these fields and writes to them during parsing, after this
    // function has returned. A local object would be gone by then; the callback's copy of the
    // pointer keeps this one alive.
    auto options = std::make_shared<SyncOptions>();
    CLI::App* command = app.add_subcommand(
        "sync",
        "Generate the planner from the stored settings and calendars and put it on the tablet "
        "(SSH replace-in-place with the stored password, else the USB web interface).");
    add_config_file_option(*command, options->config_path);
    command->add_option("--password-file", options->password_file,
                        "Read the tablet's SSH password from FILE (\"-\": standard input) "
                        "instead of the credential store");
    // The range is not checked here but in resolve_year, which covers the stored year as well.
    command->add_option("--year", options->year,
                        "Planner year, 1 to 9999 (default: the stored default_year)");
    command
        ->add_option("--timezone", options->timezone,
                     "IANA time-zone name (default: the stored timezone, else this machine's)")
        ->check(known_time_zone());
    add_device_option(*command, options->device);
    add_tablet_endpoint_options(command, options->endpoint);
    command->footer(
        "Progress lines go to standard output as LEVEL: message.\n"
        "Exit codes: 0 synced, 6 synced through the USB web interface after the SSH upload "
        "failed (a new document on the tablet), 3 tablet not detected, 4 upload failed, 5 no "
        "calendar could be loaded (nothing generated or uploaded), 2 bad options or settings "
        "(no calendars, unknown time zone or tablet profile, a password file that is missing, "
        "empty or no "
        "regular file), 1 any other failure (also: another sync run, of the window or of "
        "orvela-cli, is going on with the same settings folder).");
    command->callback([options] { run(*options); });
}

}  // namespace orvela::cli
