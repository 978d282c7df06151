// Time, peak memory and file size of writing planners from a busy day map.
//   planner_bench [--keep DIR] [--write-day-map FILE] [--case YEAR]
// --case runs one case (2026 or 2028) in this process, without forking, for profilers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_measure.h"
#include "busy_day_map.h"
#include "core/calendar/event_json.h"
#include "core/utils/allocator_tuning.h"
#include "core/utils/fonts.h"

using namespace orvela;

// Measures each planner case in one of two ways. By default a forked child makes the day map and
// writes the PDF, which gives wall time and peak memory; with --case the chosen year runs here and
// gives wall and processor time instead. The exit status stays 0 when a forked case fails, and its
// row says FAILED.
int main(int argc, char** argv) {
    orvela::tune_allocator_for_large_documents();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvela-bench";
    int only_year = 0;
    // Options are read in pairs, so a last option without its value is ignored. A --case value
    // that is not a number becomes 0, which means both cases; a year other than the two below runs
    // neither.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--keep") == 0)
            folder = argv[i + 1];
        if (std::strcmp(argv[i], "--case") == 0)
            only_year = std::atoi(argv[i + 1]);
        // Writes the 2026 map and ends the program at once, so options after this pair are not
        // looked at.
        if (std::strcmp(argv[i], "--write-day-map") == 0) {
            std::ofstream(argv[i + 1])
                << dump_ascii_json(day_map_to_json(bench::make_busy_day_map(2026)));
            std::printf("wrote %s\n", argv[i + 1]);
            return 0;
        }
    }
    std::filesystem::create_directories(folder);

    struct Case {
        const char* label;
        PlannerSettings settings;
    };
    PlannerSettings year_2026;
    year_2026.year = 2026;
    year_2026.start_hour = 8;
    year_2026.end_hour = 18;
    // Copied from the 2026 settings, so both cases share the 8 to 18 hour range and differ only in
    // what is set below.
    PlannerSettings year_2028 = year_2026;
    year_2028.year = 2028;
    year_2028.week_starts_sunday = true;
    year_2028.daily_note_pages = 5;

    for (const Case& c : {Case{"2026, Monday weeks, no note pages", year_2026},
                          Case{"2028, Sunday weeks, five note pages", year_2028}}) {
        const std::filesystem::path output =
            folder / ("planner-" + std::to_string(c.settings.year) + ".pdf");
        // The fonts are registered inside the timed part, as a run of the application does.
        if (only_year != 0 && only_year != c.settings.year)
            continue;
        EnhancedPlannerGenerator generator(c.settings);
        if (only_year != 0) {
            const DayMap day_map = bench::make_busy_day_map(c.settings.year);
            const CalendarColors colors = bench::busy_calendar_colors();
            // In this process: wall and processor time of the generation alone.
            const auto start = std::chrono::steady_clock::now();
            // Processor time counts all threads of the process and leaves out waiting, so it can
            // be above or below the wall time.
            const std::clock_t cpu_start = std::clock();
            generator.generate(output, &day_map, &colors);
            const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-40s wall %.3f s  cpu %.3f s  %d pages  %.1f KiB\n", c.label, wall, cpu,
                        generator.total_pages(),
                        static_cast<double>(std::filesystem::file_size(output)) / 1024.0);
            continue;
        }
        // The day map is made in the child, before timing starts.
        DayMap day_map;
        // Both lambdas capture these by reference. The set-up fills them in the child's memory,
        // where the work then reads them; the parent's copies stay empty.
        CalendarColors colors;
        const bench::Measurement m =
            bench::measure_in_child([&] { generator.generate(output, &day_map, &colors); },
                                    [&] {
                                        day_map = bench::make_busy_day_map(c.settings.year);
                                        colors = bench::busy_calendar_colors();
                                    });
        // The PDF is the one result the child leaves on disk, so its size is read from there. A
        // missing file counts as 0, where file_size would throw.
        const auto size = std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0;
        char extra[128];
        std::snprintf(extra, sizeof extra, "%d pages  %8.1f KiB", generator.total_pages(),
                      static_cast<double>(size) / 1024.0);
        bench::print_measurement(c.label, m, extra);
    }
    std::printf("fonts: regular %s, bold %s\n", FONT_REGULAR().c_str(), FONT_BOLD().c_str());
    return 0;
}
