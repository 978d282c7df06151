// orvela-cli: make and sync the planner without the window.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "cli/cli_error.h"
#include "cli/config_command.h"
#include "cli/detect_command.h"
#include "cli/events_command.h"
#include "cli/generate_command.h"
#include "cli/sync_command.h"
#include "core/utils/allocator_tuning.h"
#include "core/utils/atomic_file.h"
#include "core/utils/diagnostics.h"

int main(int argc, char** argv) {
    orvela::tune_allocator_for_large_documents(argv);
    // Ctrl-C or a stop request while a planner, cache or settings file is being written leaves
    // no half-written temporary behind.
    orvela::install_temporary_cleanup_on_signals();
    // Console diagnostics go to standard error, so standard output stays machine-readable.
    orvela::set_diagnostic_sink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });

    CLI::App app{"Orvela: your calendars as a hyperlinked year planner for the tablet."};
    app.require_subcommand(1);
    orvela::cli::add_generate_command(app);
    orvela::cli::add_detect_command(app);
    orvela::cli::add_config_command(app);
    orvela::cli::add_events_command(app);
    orvela::cli::add_sync_command(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line: what was wrong. `--help` lists the options.
        std::cerr << "orvela-cli: error: " << error.what() << " (see --help)\n";
        return error.get_exit_code() ? error.get_exit_code() : orvela::cli::EXIT_BAD_INPUT;
    } catch (const orvela::cli::CliError& error) {
        std::cerr << "orvela-cli: error: " << error.what() << "\n";
        return error.exit_code();
    } catch (const std::exception& error) {
        std::cerr << "orvela-cli: error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
