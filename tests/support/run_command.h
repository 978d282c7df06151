// Runs a shell command of a test's own making (programs such as pdftotext and qpdf that look
// at what a test wrote).
#pragma once

#include <string>

namespace orvela::testing {

// The command's standard output and error; `status` gets what pclose gave. Empty output when
// the command cannot be started.
std::string run_command(const std::string& command, int* status = nullptr);
// Whether a program of that name is on PATH.
bool have_program(const std::string& name);

}  // namespace orvela::testing
