// Times the planner skeleton (pages with their headers and links, no events) through the PDF
// canvas: 2026 (431 pages) and 2028 with Sunday-start weeks and five note pages (2263 pages).
// Prints the font registration time, the first and the best of three runs, the file size and
// the peak memory. Usage: pdf_skeleton_bench [output folder [runs [year]]]; one run of one year
// suits callgrind.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/fonts.h"

namespace {

// Processor time of this process; less disturbed than wall time on a busy machine.
double cpu_milliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvela;
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int only_year = argc > 3 ? std::atoi(argv[3]) : 0;

    const auto registration = std::chrono::steady_clock::now();
    register_fonts();
    std::printf("fonts %s / %s registered in %.1f ms\n", FONT_REGULAR().c_str(),
                FONT_BOLD().c_str(), milliseconds_since(registration));

    struct Case {
        int year;
        bool week_starts_sunday;
        int daily_note_pages;
    };
    for (const Case c : {Case{2026, false, 0}, Case{2028, true, 5}}) {
        if (only_year != 0 && c.year != only_year)
            continue;
        PlannerSettings settings;
        settings.year = c.year;
        settings.week_starts_sunday = c.week_starts_sunday;
        settings.daily_note_pages = c.daily_note_pages;
        const std::filesystem::path output =
            folder / ("orvela-skeleton-" + std::to_string(c.year) + ".pdf");
        double first = 0;
        double first_cpu = 0;
        double best = 1e18;
        double best_cpu = 1e18;
        int pages = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = cpu_milliseconds();
            EnhancedPlannerGenerator generator(settings);
            generator.generate(output);
            const double elapsed = milliseconds_since(start);
            const double cpu = cpu_milliseconds() - cpu_start;
            best_cpu = std::min(best_cpu, cpu);
            if (run == 0) {
                first = elapsed;
                first_cpu = cpu;
            }
            best = std::min(best, elapsed);
            pages = generator.total_pages();
        }
        std::printf(
            "%d: %d pages, first %.1f ms (processor %.1f ms), best %.1f ms (processor %.1f ms), "
            "%ju bytes (%s)\n",
            c.year, pages, first, first_cpu, best, best_cpu,
            static_cast<std::uintmax_t>(std::filesystem::file_size(output)), output.c_str());
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory %ld KiB\n", usage.ru_maxrss);
}
