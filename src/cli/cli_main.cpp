#include "cli/cli_main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/cli_error.h"
#include "core/utils/allocator_tuning.h"
#include "core/utils/atomic_file.h"
#include "core/utils/diagnostics.h"

namespace orvela::cli {

void print_cli_error(std::string_view message) {
    std::cerr << "orvela-cli: error: " << printable_message(message) << "\n";
}

void end_run(int exit_code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

void end_successful_run() {
    end_run(0);
}

int run_cli(int argc, char** argv, const std::function<void(CLI::App&)>& add_commands) {
    tune_allocator_for_large_documents();
    // Ctrl-C or a stop request while a planner, cache or settings file is being written leaves
    // no half-written temporary behind.
    install_temporary_cleanup_on_signals();
    // Console diagnostics go to standard error, so standard output stays machine-readable.
    set_diagnostic_sink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });

    CLI::App app{"Orvela: your calendars as a hyperlinked year planner for the tablet."};
    app.require_subcommand(1);
    app.footer("A mistake on the command line exits with code 2 and one error line.");
    add_commands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // Every mistake on the command line is bad input: one line saying what was wrong.
        std::string message = error.what();
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
            message = "unknown subcommand \"" + std::string(argv[1]) +
                      "\"; give one of events, generate, config, detect, sync";
        }
        std::replace(message.begin(), message.end(), '\n', ' ');
        print_cli_error(message + " (see --help)");
        return EXIT_BAD_INPUT;
    } catch (const CliError& error) {
        // An empty message: the exit code alone tells the outcome (the run printed the rest).
        if (*error.what())
            print_cli_error(error.what());
        return error.exit_code();
    } catch (const std::exception& error) {
        print_cli_error(error.what());
        return 1;
    }
    return 0;
}

}  // namespace orvela::cli
