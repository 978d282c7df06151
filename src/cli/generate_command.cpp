#include "cli/generate_command.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/cli_error.h"
#include "core/calendar/event_json.h"
#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/clock.h"
#include "core/utils/color.h"

namespace orvela::cli {

namespace {

struct GenerateOptions {
    std::string day_map_path;
    std::string output;
    std::optional<int> year;
    int start_hour = 8;
    int end_hour = 18;
    int daily_note_pages = 0;
    bool week_starts_sunday = false;
    bool use_24hr_clock = false;
    bool full_width_events = false;
    bool no_todos = false;
    bool no_note_lines = false;
    std::vector<std::string> colors;
};

int current_year() {
    const auto now = std::chrono::system_clock::to_time_t(system_clock()->now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

DayMap read_day_map(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CliError("cannot read the day map " + path);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return day_map_from_json(nlohmann::ordered_json::parse(text.str()),
                                 StartEndForm::typed);
    } catch (const nlohmann::json::exception& error) {
        throw CliError("the day map " + path + " is not valid JSON: " + error.what());
    } catch (const std::runtime_error& error) {
        throw CliError("the day map " + path + " is not a day map: " + error.what());
    }
}

CalendarColors parse_colors(const std::vector<std::string>& values) {
    CalendarColors colors;
    for (const std::string& value : values) {
        const size_t equals = value.rfind('=');
        if (equals == std::string::npos || equals == 0) {
            throw CliError("--color needs SOURCE=#RRGGBB, got \"" + value + "\"");
        }
        const std::string color = value.substr(equals + 1);
        if (!Color::from_hex(color)) {
            throw CliError("\"" + color + "\" is not a colour of the form #RRGGBB");
        }
        colors[value.substr(0, equals)] = color;
    }
    return colors;
}

void run(const GenerateOptions& options) {
    PlannerSettings settings;
    settings.year = options.year.value_or(current_year());
    if (settings.year < 1 || settings.year > 9999) {
        throw CliError("the year must lie between 1 and 9999");
    }
    settings.start_hour = options.start_hour;
    settings.end_hour = options.end_hour;
    settings.daily_note_pages = options.daily_note_pages;
    settings.week_starts_sunday = options.week_starts_sunday;
    settings.use_24hr_clock = options.use_24hr_clock;
    settings.full_width_events = options.full_width_events;
    settings.show_todos = !options.no_todos;
    settings.show_note_lines = !options.no_note_lines;

    const CalendarColors colors = parse_colors(options.colors);
    DayMap day_map;
    if (!options.day_map_path.empty()) day_map = read_day_map(options.day_map_path);

    std::filesystem::path output = options.output.empty()
                                       ? std::filesystem::path(std::to_string(settings.year) +
                                                               " Daily Planner.pdf")
                                       : std::filesystem::path(options.output);
    const std::filesystem::path folder =
        output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder)) {
        throw CliError("the output folder " + folder.string() + " does not exist");
    }
    EnhancedPlannerGenerator generator(settings);
    try {
        generator.generate(output, &day_map, &colors);
    } catch (const std::exception& error) {
        throw CliError(std::string("could not write the planner: ") + error.what(), 1);
    }
    std::cout << output.string() << "\n";
}

}  // namespace

void add_generate_command(CLI::App& app) {
    auto options = std::make_shared<GenerateOptions>();
    CLI::App* command = app.add_subcommand(
        "generate", "Write the planner PDF for one year from a day map (JSON).");
    command->add_option("--day-map", options->day_map_path,
                        "JSON object of day keys (YYYY-MM-DD), each a list of event records, "
                        "as `orvela-cli events` prints it");
    command->add_option("--year", options->year, "Planner year, 1 to 9999 (default: this year)");
    command->add_option("--output,-o", options->output,
                        "PDF file to write (default: \"{year} Daily Planner.pdf\" here)");
    command->add_option("--start-hour", options->start_hour, "First hour row of the day pages")
        ->check(CLI::Range(0, 23))
        ->capture_default_str();
    command->add_option("--end-hour", options->end_hour, "Last hour row of the day pages")
        ->check(CLI::Range(0, 23))
        ->capture_default_str();
    command->add_option("--daily-note-pages", options->daily_note_pages,
                        "Note pages after each day page")
        ->check(CLI::Range(0, 10))
        ->capture_default_str();
    command->add_flag("--week-starts-sunday", options->week_starts_sunday,
                      "Weeks run Sunday to Saturday (default: Monday, ISO week numbers)");
    command->add_flag("--use-24hr-clock", options->use_24hr_clock,
                      "Hour labels and event times in 24-hour form");
    command->add_flag("--full-width-events", options->full_width_events,
                      "Timed events on day pages may take the full width");
    command->add_flag("--no-todos", options->no_todos, "Leave out the to-do section of day pages");
    command->add_flag("--no-note-lines", options->no_note_lines, "Leave note pages unruled");
    command->add_option("--color", options->colors,
                        "Colour of a calendar's events, SOURCE=#RRGGBB (repeatable); SOURCE is "
                        "the events' source_url");
    command->callback([options] { run(*options); });
}

}  // namespace orvela::cli
