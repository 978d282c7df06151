#pragma once

#include <CLI/CLI.hpp>

namespace orvela::cli {

// `orvela-cli sync`: what "Generate & Sync" does, headless: detect the tablet, fetch the stored
// calendars, generate the planner, upload it, and store the tablet document and the last sync.
void add_sync_command(CLI::App& app);

}  // namespace orvela::cli
