// Calendar ingestion figures: time and peak memory of
//  1. a 30 MB feed of 100,000 simple events, and
//  2. 500 open-ended daily masters started years before the planner year (182,500
//     occurrences in the year, below the cap of one feed).
// Each case runs in its own child process so that its peak memory (ru_maxrss) is its own.
// Usage: ingest_bench [--case simple|masters]
//   --case runs one case in this process (for a profiler), without forking.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/feed_reader.h"
#include "core/utils/allocator_tuning.h"
#include "core/utils/diagnostics.h"
#include "simple_events_feed.h"

namespace {

using namespace orvela;

using bench::simple_events_feed;
constexpr int YEAR = bench::SIMPLE_EVENTS_YEAR;

std::string two(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string open_daily_masters_feed() {
    std::string feed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    for (int i = 0; i < 500; ++i) {
        const int start_year = 2012 + i % 10;
        feed += "BEGIN:VEVENT\r\nUID:daily-" + std::to_string(i) + "\r\nSUMMARY:Daily " +
                std::to_string(i) +
                "\r\nDTSTART;TZID=America/New_York:" + std::to_string(start_year) + "0301T" +
                two(7 + i % 12) + "0000\r\nDURATION:PT45M\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
    }
    return feed + "END:VCALENDAR\r\n";
}

// Times one load of `feed` through fetch_calendar (file read, parse, expansion, cache write)
// and, separately, the parse alone.
void run_case(const char* name, const std::string& feed) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvela-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "feed.ics";
    std::ofstream(file, std::ios::binary) << feed;

    set_diagnostic_sink([](std::string_view) {});
    const CalendarFetcher fetcher(folder / "cache");
    const auto begin = std::chrono::steady_clock::now();
    const EventList events =
        fetcher.fetch_calendar("file://" + file.string(), "Europe/Berlin", YEAR);
    const auto loaded = std::chrono::steady_clock::now();
    const EventList parsed = read_calendar_data(feed, "Europe/Berlin", YEAR, "bench");
    const auto end = std::chrono::steady_clock::now();

    const auto seconds = [](auto from, auto to) {
        return std::chrono::duration<double>(to - from).count();
    };
    std::printf(
        "%s: %.1f MB feed, %zu events; fetch_calendar %.3f s (parse and expand alone "
        "%.3f s)\n",
        name, static_cast<double>(feed.size()) / (1024 * 1024), events.size(),
        seconds(begin, loaded), seconds(loaded, end));
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    (void)parsed;
}

void in_child(const char* name, const std::function<std::string()>& make_feed) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        run_case(name, make_feed());
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // CPU time (user + system) of the whole child, feed generation included: unlike the wall
    // clock it does not grow when other work shares the machine.
    std::printf("%s: peak memory %.1f MB, CPU time %.3f s%s\n", name,
                static_cast<double>(usage.ru_maxrss) / 1024, cpu,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (the case failed)");
}

}  // namespace

int main(int argc, char** argv) {
    orvela::tune_allocator_for_large_documents();
    if (argc == 3 && std::string_view(argv[1]) == "--case") {
        const std::string_view which = argv[2];
        if (which == "simple") {
            run_case("100,000 simple events", simple_events_feed());
        } else if (which == "masters") {
            run_case("500 open daily masters", open_daily_masters_feed());
        } else {
            std::fprintf(stderr, "ingest_bench: unknown case (simple, masters)\n");
            return 2;
        }
        return 0;
    }
    in_child("100,000 simple events", simple_events_feed);
    in_child("500 open daily masters", open_daily_masters_feed);
    return 0;
}
