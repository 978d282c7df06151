// orvela-cli: make and sync the planner without the window.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "cli/cli_error.h"
#include "cli/generate_command.h"
#include "core/utils/diagnostics.h"

int main(int argc, char** argv) {
    // Console diagnostics go to standard error, so standard output stays machine-readable.
    orvela::set_diagnostic_sink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });

    CLI::App app{"Orvela: your calendars as a hyperlinked year planner for the tablet."};
    app.require_subcommand(1);
    orvela::cli::add_generate_command(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    } catch (const orvela::cli::CliError& error) {
        std::cerr << "orvela-cli: error: " << error.what() << "\n";
        return error.exit_code();
    } catch (const std::exception& error) {
        std::cerr << "orvela-cli: error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
