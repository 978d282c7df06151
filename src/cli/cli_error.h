// A failure of a subcommand: one readable line for standard error and the exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace orvela::cli {

inline constexpr int EXIT_BAD_INPUT = 2;
// Every calendar source failed (no fresh data, no fresh cache): nothing written or uploaded.
inline constexpr int EXIT_NO_CALENDAR_DATA = 5;

class CliError : public std::runtime_error {
  public:
    explicit CliError(const std::string& message, int exit_code = EXIT_BAD_INPUT)
        : std::runtime_error(message), _exit_code(exit_code) {}
    int exit_code() const { return _exit_code; }

  private:
    int _exit_code;
};

}  // namespace orvela::cli
