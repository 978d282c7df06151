// `orvela-cli` itself writes planners from day maps; every other command line goes to the
// full program, which loads the network, calendar and credential libraries that this one
// leaves out (loading them is most of a short run's time).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/config/credential_store.h"

namespace orvela::cli {

// Whether this program serves the command line: `generate` with --day-map, without
// --calendar and without help.
bool quick_program_serves(int argc, const char* const* argv);

// The full program: beside this one (the build tree), else at `installed_relative` from this
// program's folder. Nothing when neither exists.
std::optional<std::filesystem::path> full_program_path(
    const std::filesystem::path& this_program, const std::filesystem::path& installed_relative);

// Remembers the command line for hand_over_to_full_program.
void remember_command_line(char** argv);

// Runs the full program in this process with the same command line and environment. Does
// not return: when the full program cannot be started it prints why and exits with code 1.
[[noreturn]] void hand_over_to_full_program();

// A credential store that hands the command line over at its first use: settings that hold a
// password to move into the platform's store are for the full program to open.
class HandOverCredentialStore final : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string& account) override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;
    bool persistent() const override;
};

}  // namespace orvela::cli
