// One measured start of the window, in the process being measured: builds the window as the
// program does, watches for its first frame and for the deferred start, then prints one result
// line and ends the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvela::bench {

// CLOCK_MONOTONIC in nanoseconds: the clock both the driver and the probe read.
std::int64_t monotonic_ns();

// Figures of one start, in seconds since the process was started.
struct WindowStartFigures {
    double main_entered = 0;        // the top of main: loading and linking the libraries
    double toolkit_ready = 0;       // the application object made (display connected)
    double window_built = 0;        // the window's contents built, before it is shown
    double first_paint = 0;         // the first paint event of the window
    double first_frame = 0;         // that paint finished and handed to the display
    double cpu_at_first_frame = 0;  // processor time used by then, all threads
    double loading_line = 0;        // "Loading dependencies..." in the log
    double ready_line = 0;          // "✓ Ready!" in the log
    double longest_stall = 0;       // the longest time the window thread answered no timer
};

// The figures as one marked line, and read back from a process's output.
std::string format_figures(const WindowStartFigures& figures);
std::optional<WindowStartFigures> parse_figures(const std::string& output);

struct ProbeSettings {
    std::int64_t spawned_at_ns = 0;  // CLOCK_MONOTONIC when the driver started this process
    std::filesystem::path config_file;
    std::filesystem::path program_folder;  // where the window's images are looked up from
};

// Runs the window until its deferred start has finished, writes the figures line to standard
// output and returns the exit status (non-zero when the start failed or took over 20 s).
int run_window_start_probe(int argc, char** argv, const ProbeSettings& settings);

}  // namespace orvela::bench
