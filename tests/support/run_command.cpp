/*
 * Runs a command through the shell with popen(), gathers what it prints, and builds the program
 * lookup on that output.
 */
#include "support/run_command.h"

#include <cstdio>

namespace orvela::testing {

std::string run_command(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    // Reads until fread() gives 0, so the command can write all its output and finish before
    // pclose() waits for it.
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int result = ::pclose(pipe);
    // This is a wait status rather than a plain exit code: on Linux a command that exits with 1
    // gives 256, and 0 means success.
    if (status)
        *status = result;
    return output;
}

bool have_program(const std::string& name) {
    return run_command("command -v " + name).find(name) != std::string::npos;
}

}  // namespace orvela::testing
