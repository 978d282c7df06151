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

// Adds --address, --ssh-port and --web-port (defaults: the tablet's USB link) to `command`.
void add_tablet_endpoint_options(CLI::App* command, TabletEndpoint& endpoint);

}  // namespace orvela::cli
