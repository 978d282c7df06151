// What the window is started with: where its settings live, its clock, the store that keeps
// the SSH password and the folder its images are looked up from. Tests give their own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/config/credential_store.h"
#include "core/utils/clock.h"

namespace orvela::app {

struct AppOptions {
    // The settings file; ~/.orvela/config.json when absent.
    std::optional<std::filesystem::path> config_file;
    // "Now" for log lines, the last-sync text and the planner year; the system clock when null.
    std::shared_ptr<const Clock> clock;
    // Keeps the SSH password; memory for this run when null.
    std::shared_ptr<CredentialStore> credentials;
    // The folder of the program, from which the icon and logo folders are found.
    std::filesystem::path program_folder;
    // The zone shown when none is stored; detected from the system when absent.
    std::optional<std::string> local_time_zone;
    // Starts the tray icon even where the platform reports no system tray (the offscreen
    // platform of the window tests), so that its looks and menu can be read.
    bool force_tray = false;
};

}  // namespace orvela::app
