// Runs orvela-cli from the build tree and captures its output.
#pragma once

#include <string>
#include <vector>

namespace orvela::testing {

struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the CLI with `args`, `input` on standard input, in `working_dir` (when not empty).
CliResult run_cli(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& working_dir = "");

}  // namespace orvela::testing
