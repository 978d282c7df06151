#pragma once

#include <CLI/CLI.hpp>

namespace orvela::cli {

// `orvela-cli detect`: whether the tablet is attached and which upload route answers.
void add_detect_command(CLI::App& app);

}  // namespace orvela::cli
