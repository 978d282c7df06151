#pragma once

#include <CLI/CLI.hpp>

namespace orvela::cli {

// `orvela-cli events`: loads calendar sources and prints the day map of one year as JSON.
void add_events_command(CLI::App& app);

}  // namespace orvela::cli
