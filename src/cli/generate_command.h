#pragma once

#include <CLI/CLI.hpp>

namespace orvela::cli {

// `orvela-cli generate`: writes the planner PDF for one year.
void add_generate_command(CLI::App& app);

}  // namespace orvela::cli
