// Options shared by the subcommands that talk to the tablet: where it answers, and the exit
// codes they document.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "core/device/tablet_endpoint.h"

namespace orvela::cli {

// Exit codes of `detect` and `sync` besides 0 (done) and 2 (bad options or settings).
inline constexpr int EXIT_NOT_DETECTED = 3;
inline constexpr int EXIT_UPLOAD_FAILED = 4;
// `sync`: synced, but through the web interface after the SSH upload failed, so the tablet
// holds another copy of the planner.
inline constexpr int EXIT_SYNCED_BY_FALLBACK = 6;

// Adds --address, --ssh-port and --web-port (defaults: the tablet's USB link) to `command`.
void add_tablet_endpoint_options(CLI::App* command, TabletEndpoint& endpoint);

}  // namespace orvela::cli
