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

// Ends the process with exit code 0 once a run has written all it makes, without freeing what
// it holds piece by piece (a day map of many events, the fonts): the system takes the memory
// back at once, and freeing it would cost a large run tens of milliseconds.
[[noreturn]] void end_successful_run();
// Ends the process at once with `exit_code` once its output is flushed, without destructors
// (other threads may still be at work).
[[noreturn]] void end_run(int exit_code);

int run_cli(int argc, char** argv, const std::function<void(CLI::App&)>& add_commands);

}  // namespace orvela::cli
