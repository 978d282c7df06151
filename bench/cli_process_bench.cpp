// Whole-process figures of orvela-cli, run as a user runs it: a fresh process per run, its
// input written to files first. Prints min/median/max wall time, the largest peak memory of
// the runs and the output's size for
//   - generate 2026 (Monday weeks, no note pages) from the busy day map,
//   - generate 2028 (Sunday weeks, five note pages) from the busy day map of 2028,
//   - generate 2026 from an empty day map (the cost of a run that draws nothing), and
//   - events on a 30 MB feed of 100,000 single events, printing the day map.
// Usage: cli_process_bench [--cli PATH] [--runs N] [--keep DIR] [--case NAME]
//   NAME is one of 2026, 2028, empty, events.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "busy_day_map.h"
#include "core/calendar/event_json.h"
#include "simple_events_feed.h"

namespace {

using namespace orvela;
namespace fs = std::filesystem;

struct Run {
    double seconds = 0;
    long peak_rss_kib = 0;
    bool ok = false;
};

// Starts the program with `arguments`, standard output into `stdout_file` and a home folder of
// its own (the calendar cache is kept there, not in the user's), and waits for it.
Run run_process(const std::vector<std::string>& arguments, const fs::path& stdout_file,
                const fs::path& home) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::FILE* out = std::freopen(stdout_file.c_str(), "w", stdout);
        if (out == nullptr)
            std::_Exit(126);
        ::setenv("HOME", home.c_str(), 1);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    Run run;
    if (child < 0)
        return run;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_rss_kib = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void print_runs(const char* label, std::vector<Run> runs, uintmax_t output_bytes) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    long peak = 0;
    bool ok = true;
    for (const Run& run : runs) {
        peak = std::max(peak, run.peak_rss_kib);
        ok = ok && run.ok;
    }
    std::printf(
        "%-36s %s  wall min %.3f  median %.3f  max %.3f s  peak %6.1f MiB  output "
        "%8.1f KiB  (%zu runs)\n",
        label, ok ? "ok    " : "FAILED", runs.front().seconds, runs[runs.size() / 2].seconds,
        runs.back().seconds, static_cast<double>(peak) / 1024.0,
        static_cast<double>(output_bytes) / 1024.0, runs.size());
    std::fflush(stdout);
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> color_options() {
    std::vector<std::string> options;
    for (const auto& [source, color] : bench::busy_calendar_colors()) {
        options.push_back("--color");
        options.push_back(source + "=" + color);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli = ORVELA_CLI_PATH;
    fs::path folder = fs::temp_directory_path() / "orvela-cli-bench";
    std::string only;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cli") == 0)
            cli = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--keep") == 0)
            folder = argv[i + 1];
        else if (std::strcmp(argv[i], "--case") == 0)
            only = argv[i + 1];
    }
    fs::create_directories(folder);
    // A settings file of its own, so that no stored setting of this machine's user counts.
    const fs::path config = folder / "config.json";
    write_file(config, "{}\n");
    const fs::path home = folder / "home";
    fs::create_directories(home);

    struct Case {
        const char* name;
        const char* label;
        std::vector<std::string> arguments;
        fs::path output;
        bool output_is_stdout = false;
    };
    std::vector<Case> cases;
    const auto wants = [&](const char* name) { return only.empty() || only == name; };
    if (wants("2026")) {
        const fs::path day_map = folder / "busy-2026.json";
        write_file(day_map, dump_ascii_json(day_map_to_json(bench::make_busy_day_map(2026))));
        std::vector<std::string> arguments = {
            cli,     "generate", "--config", config,     "--day-map",
            day_map, "--year",   "2026",     "--output", folder / "planner-2026.pdf"};
        for (const std::string& option : color_options())
            arguments.push_back(option);
        cases.push_back(
            {"2026", "generate 2026, 431 pages", arguments, folder / "planner-2026.pdf"});
    }
    if (wants("2028")) {
        const fs::path day_map = folder / "busy-2028.json";
        write_file(day_map, dump_ascii_json(day_map_to_json(bench::make_busy_day_map(2028))));
        std::vector<std::string> arguments = {cli,
                                              "generate",
                                              "--config",
                                              config,
                                              "--day-map",
                                              day_map,
                                              "--year",
                                              "2028",
                                              "--week-starts-sunday",
                                              "--daily-note-pages",
                                              "5",
                                              "--output",
                                              folder / "planner-2028.pdf"};
        for (const std::string& option : color_options())
            arguments.push_back(option);
        cases.push_back(
            {"2028", "generate 2028 Sunday, 5 note pages", arguments, folder / "planner-2028.pdf"});
    }
    if (wants("empty")) {
        const fs::path day_map = folder / "empty.json";
        write_file(day_map, "{}\n");
        cases.push_back({"empty",
                         "generate 2026, empty day map",
                         {cli, "generate", "--config", config, "--day-map", day_map, "--year",
                          "2026", "--output", folder / "planner-empty.pdf"},
                         folder / "planner-empty.pdf"});
    }
    if (wants("events")) {
        const fs::path feed = folder / "feed.ics";
        write_file(feed, bench::simple_events_feed());
        cases.push_back(
            {"events",
             "events, 30 MB feed, 100,000 events",
             {cli, "events", "--config", config, "--calendar", "file://" + feed.string(), "--year",
              std::to_string(bench::SIMPLE_EVENTS_YEAR), "--timezone", "Europe/Berlin"},
             folder / "day-map.json",
             true});
    }

    for (const Case& c : cases) {
        const fs::path stdout_file = c.output_is_stdout ? c.output : folder / "stdout.txt";
        // One run first that is not counted: it brings the program and its files into the
        // page cache, as they are for a user who has run it before.
        run_process(c.arguments, stdout_file, home);
        std::vector<Run> measured;
        for (int i = 0; i < runs; ++i)
            measured.push_back(run_process(c.arguments, stdout_file, home));
        std::error_code error;
        const uintmax_t size = fs::file_size(c.output, error);
        print_runs(c.label, measured, error ? 0 : size);
    }
    std::printf("program: %s\n", cli.c_str());
    return 0;
}
