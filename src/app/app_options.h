// What the window is started with: where its settings live, its clock, the store that keeps
// the SSH password and the folder its images are looked up from. Tests give their own.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/config/credential_store.h"
#include "core/device/tablet_endpoint.h"
#include "core/utils/clock.h"

namespace orvela::app {

// Runs a call on the window thread after a delay.
using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> call)>;

struct AppOptions {
    // The settings file; ~/.orvela/config.json when absent.
    std::optional<std::filesystem::path> config_file;
    // "Now" for log lines, the last-sync text and the planner year; the system clock when null.
    std::shared_ptr<const Clock> clock;
    // Keeps the SSH password; memory for this run when null.
    std::shared_ptr<CredentialStore> credentials;
    // The folder of the program, from which the icon and logo folders are found.
    std::filesystem::path program_folder;
    // Every activity-log line is also written to standard output (the program does this, so a
    // window started from a terminal or a session manager leaves a trace; tests keep it quiet).
    bool log_to_stdout = false;
    // The zone shown when none is stored; detected from the system when absent.
    std::optional<std::string> local_time_zone;
    // Where the tablet answers; tests point it at loopback.
    TabletEndpoint tablet_endpoint;
    // Delayed calls of the device monitor (its ticks, the auto-sync start); a timer of the window
    // when empty. Tests run the calls by hand, so no test waits for them.
    Scheduler schedule;
    // Starts the tray icon even where the platform reports no system tray (the offscreen
    // platform of the window tests), so that its looks and menu can be read.
    bool force_tray = false;
};

}  // namespace orvela::app
