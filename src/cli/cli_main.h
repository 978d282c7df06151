// The body both programs behind `orvela-cli` run: start-up settings, the command line read
// with the subcommands a program has, and every error turned into one line and an exit code.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string_view>

namespace orvela::cli {

// Prints "orvela-cli: error: MESSAGE" on standard error, outside text in it (a path, an
// address, a server's answer) made printable.
void print_cli_error(std::string_view message);

int run_cli(int argc, char** argv, const std::function<void(CLI::App&)>& add_commands);

}  // namespace orvela::cli
