// The full command-line program: every subcommand. `orvela-cli` hands command lines over to it
// that need the network, the calendar readers or the credential store.
#include "cli/cli_main.h"
#include "cli/config_command.h"
#include "cli/detect_command.h"
#include "cli/events_command.h"
#include "cli/generate_command.h"
#include "cli/sync_command.h"

int main(int argc, char** argv) {
    return orvela::cli::run_cli(argc, argv, [](CLI::App& app) {
        orvela::cli::add_generate_command(app);
        orvela::cli::add_detect_command(app);
        orvela::cli::add_config_command(app);
        orvela::cli::add_events_command(app);
        orvela::cli::add_sync_command(app);
    });
}
