// orvela-cli: make and sync the planner without the window. This program writes planners
// from day maps; other command lines go to the full program (see hand_over.h).
#include "cli/cli_main.h"
#include "cli/generate_command.h"
#include "cli/hand_over.h"
#include "cli/program_hooks.h"

namespace orvela::cli {

// A zone is only used with calendars, and zones are looked up with the calendar libraries.
const CLI::Validator& time_zone_check() {
    static const CLI::Validator hand_over(
        [](std::string&) -> std::string { hand_over_to_full_program(); }, "");
    return hand_over;
}

std::shared_ptr<CredentialStore> program_credential_store() {
    return std::make_shared<HandOverCredentialStore>();
}

DayMap load_calendar_day_map(const std::vector<std::string>&, const std::string&,
                             const ConfigManager&, int) {
    hand_over_to_full_program();
}

}  // namespace orvela::cli

int main(int argc, char** argv) {
    orvela::cli::remember_command_line(argv);
    if (!orvela::cli::quick_program_serves(argc, argv))
        orvela::cli::hand_over_to_full_program();
    return orvela::cli::run_cli(argc, argv,
                                [](CLI::App& app) { orvela::cli::add_generate_command(app); });
}
