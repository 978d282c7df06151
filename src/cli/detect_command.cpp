/*
 * Checks once whether the tablet is attached and prints how it is connected. The parser fills a
 * shared TabletEndpoint, then the callback passes it to `run`, which asks the sync manager. A
 * tablet that is not found becomes a CliError with its own exit code, so scripts can tell it from
 * bad options.
 */
#include "cli/detect_command.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli/cli_error.h"
#include "cli/tablet_options.h"
#include "core/device/sync_manager.h"

namespace orvela::cli {

namespace {

// An unset or empty HOME falls back to ".orvela" in the current folder.
std::filesystem::path configuration_folder() {
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".orvela";
}

void run(const TabletEndpoint& endpoint) {
    // Detection writes nothing; the manager's folder is the configuration folder, which also
    // holds the tablet's known host key.
    RemarkableSyncManager manager(configuration_folder(), endpoint);
    const DetectResult result = manager.detect_device();
    if (!result.connected) {
        throw CliError(
            "reMarkable not detected at " + endpoint.address + ": connect it by USB and wake it up",
            EXIT_NOT_DETECTED);
    }
    std::cout << result.connection_info.value_or("") << "\n";
}

}  // namespace

void add_detect_command(CLI::App& app) {
    // Shared with the callback, because parsing writes to it after this function has returned.
    auto endpoint = std::make_shared<TabletEndpoint>();
    CLI::App* command = app.add_subcommand(
        "detect",
        "Check whether the tablet is attached by USB; prints \"USB Web Interface\" when its web "
        "interface answers, else \"USB Connected\".");
    add_tablet_endpoint_options(command, *endpoint);
    command->footer("Exit codes: 0 attached, 3 not detected, 2 bad options.");
    command->callback([endpoint] { run(*endpoint); });
}

}  // namespace orvela::cli
