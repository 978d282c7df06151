/*
 * Writes the planner PDF for one year from a day map file or from calendars. The stored settings
 * form the base, and command-line options are laid over them before the output path is settled.
 * The events and colours are then gathered while another thread opens the fonts, and the generator
 * writes the file last. Bad input is refused before the planner is written, and the path is
 * printed only after the planner has been written. A successful run ends the process directly.
 */
#include "cli/generate_command.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "cli/cli_error.h"
#include "cli/cli_main.h"
#include "cli/config_command.h"
#include "cli/program_hooks.h"
#include "cli/run_settings.h"
#include "core/calendar/day_map_reader.h"
#include "core/config/stored_run_settings.h"
#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/clock.h"
#include "core/utils/color.h"
#include "core/utils/diagnostics.h"
#include "core/utils/fonts.h"
#include "core/utils/json_nesting.h"

namespace orvela::cli {

namespace {

// The parser writes into this object, so it must stay at one address until the run is over. The
// option pointers belong to the CLI11 command and must be set before `layout_settings` reads them,
// because it does not test them for null.
struct GenerateOptions {
    std::string config_path;
    std::string day_map_path;
    std::vector<std::string> calendars;
    std::string timezone;
    std::string output;
    std::optional<int> year;
    // The 8 and 18 here are only placeholders: `layout_settings` uses the hours only if their
    // option was given, so the stored hours are not overridden by these defaults.
    int start_hour = 8;
    int end_hour = 18;
    int daily_note_pages = 0;
    bool week_starts_sunday = false;
    bool use_24hr_clock = false;
    bool full_width_events = false;
    bool no_todos = false;
    bool no_note_lines = false;
    std::vector<std::string> colors;
    std::string device;
    // Layout options given on the command line override the stored ones.
    const CLI::Option* start_hour_option = nullptr;
    const CLI::Option* end_hour_option = nullptr;
    const CLI::Option* note_pages_option = nullptr;
};

// Every failure here becomes a CliError with the default code 2, and the message names the path.
DayMap read_day_map(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CliError("cannot read the day map " + path);
    // A file whose size is known is read straight into the text in one piece; a pipe's text
    // (or a file that grew meanwhile) grows as its blocks come.
    std::string text;
    // The error code form does not throw when the path has no size to report, as with a pipe. The
    // block loop below then reads everything.
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > 0 && size < text.max_size()) {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(size));
        // Cuts the text to what was really read, in case the file became shorter after its size
        // was taken.
        text.resize(static_cast<size_t>(in.gcount()));
    }
    char block[64 * 1024];
    // The last block is usually short: `read` fails on it but `gcount` is above 0, so it is still
    // appended. A 150 KB pipe gives two blocks of 64 KB and one of 22 KB. After a complete read
    // above, the first pass finds nothing and the loop ends.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        text.append(block, static_cast<size_t>(in.gcount()));
    // Reaching the end sets the eof and fail bits but not the bad bit, so this catches only real
    // read errors.
    if (in.bad())
        throw CliError("cannot read the day map " + path);
    try {
        return read_day_map_json(text, StartEndForm::typed);
    } catch (const JsonNestingError& error) {
        // Three handlers keep three causes apart: nesting that is too deep, text that is not JSON,
        // and JSON that does not have the shape of a day map.
        throw CliError("the day map " + path + " cannot be used: " + error.what());
    } catch (const nlohmann::json::exception& error) {
        throw CliError("the day map " + path + " is not valid JSON: " + error.what());
    } catch (const std::runtime_error& error) {
        throw CliError("the day map " + path + " is not a day map: " + error.what());
    }
}

// Stricter than the parsing of calendar values: here a value without a valid colour is an error.
// The split is at the last "=", so "a=b=#3366CC" colours the source "a=b". If a source is
// repeated, its last colour wins.
CalendarColors parse_colors(const std::vector<std::string>& values) {
    CalendarColors colors;
    for (const std::string& value : values) {
        const size_t equals = value.rfind('=');
        // An "=" in first place means an empty source, as in "=#3366CC", and is refused as well.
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

// Hours and note pages replace the stored values only when their option was given, so an explicit
// 0 counts too. The flags work in one direction: leaving out the Sunday flag keeps a stored Sunday
// start, and no flag here can switch that off.
PlannerSettings layout_settings(const GenerateOptions& options, const ConfigManager& config,
                                int year) {
    PlannerSettings settings =
        run_planner_settings(config, year, resolve_device_profile(options.device, config));
    if (options.start_hour_option->count() > 0)
        settings.start_hour = options.start_hour;
    if (options.end_hour_option->count() > 0)
        settings.end_hour = options.end_hour;
    if (options.note_pages_option->count() > 0) {
        settings.daily_note_pages = options.daily_note_pages;
    }
    if (options.week_starts_sunday)
        settings.week_starts_sunday = true;
    if (options.use_24hr_clock)
        settings.use_24hr_clock = true;
    if (options.full_width_events)
        settings.full_width_events = true;
    if (options.no_todos)
        settings.show_todos = false;
    // Set on every run: the ruling of note pages follows the command line alone.
    settings.show_note_lines = !options.no_note_lines;
    return settings;
}

void run(const GenerateOptions& options) {
    // The command line is checked before anything is loaded or written.
    if (options.year && (*options.year < 1 || *options.year > 9999)) {
        throw CliError("the year must lie between 1 and 9999");
    }
    // Parsed before the settings are opened, so a malformed colour stops the run early.
    const CalendarColors extra_colors = parse_colors(options.colors);
    if (!options.day_map_path.empty() && !options.calendars.empty()) {
        throw CliError("give either --day-map or --calendar, not both");
    }
    const std::unique_ptr<ConfigManager> config = open_config(options.config_path);
    const int year = resolve_year(options.year, *config);
    const PlannerSettings settings = layout_settings(options, *config, year);

    std::filesystem::path output = options.output;
    if (output.empty())
        output = stored_planner_path(*config, year);
    // A bare name such as "planner.pdf" has an empty parent path, which would not pass as a
    // folder, so "." stands for it.
    const std::filesystem::path folder =
        output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    if (!options.output.empty() && !std::filesystem::is_directory(folder)) {
        throw CliError("the output folder " + folder.string() + " does not exist");
    }

    // The fonts are opened while the day map is read: both take milliseconds, and the planner
    // needs the fonts first thing. A failure there (no thread, no memory) is met again, and
    // reported, when the planner asks for the fonts itself.
    const std::jthread font_loader([] {
        // An exception that leaves a thread's function ends the whole program, so nothing may
        // escape here. The thread joins when it is destroyed, so an error thrown further down
        // waits for the font loading to finish first.
        try {
            register_fonts();
        } catch (...) {
        }
    });
    DayMap day_map;
    CalendarColors colors;
    if (!options.day_map_path.empty()) {
        day_map = read_day_map(options.day_map_path);
        // With a day map file the stored calendars supply only their colours. Their sources are
        // not loaded.
        colors = stored_calendars(*config).colors;
    } else {
        RunCalendars calendars = resolve_calendars(options.calendars, *config);
        colors = std::move(calendars.colors);
        // With no calendars given or stored, the day map stays empty and a planner without events
        // is written. That is not treated as a failure to load.
        if (!calendars.sources.empty()) {
            day_map = load_calendar_day_map(calendars.sources, options.timezone, *config, year);
        }
    }
    // Applied last, so a colour given with `--color` wins over one from `--calendar` or the
    // settings.
    for (const auto& [source, color] : extra_colors)
        colors[source] = color;

    EnhancedPlannerGenerator generator(settings);
    try {
        // The configured folder is made when missing, as the window does; a folder given
        // with --output must exist.
        if (options.output.empty() && output.has_parent_path()) {
            // Inside the try block, so a folder that cannot be made is reported like a failed
            // write, with exit code 1.
            std::filesystem::create_directories(output.parent_path());
        }
        generator.generate(output, &day_map, &colors);
    } catch (const std::exception& error) {
        throw CliError(std::string("could not write the planner: ") + error.what(), 1);
    }
    // Printed only once the file is written, so a script can take this line as the finished
    // planner's path.
    std::cout << output.string() << "\n";
    end_successful_run();
}

}  // namespace

void add_generate_command(CLI::App& app) {
    // Held by the callback as well, which keeps the fields alive that the options below refer to.
    auto options = std::make_shared<GenerateOptions>();
    CLI::App* command =
        app.add_subcommand("generate", "Write the planner PDF for one year from a day map (JSON).");
    add_config_file_option(*command, options->config_path);
    command->add_option("--calendar", options->calendars,
                        "Calendar source: an https://, http:// or webcal:// feed or a file:// "
                        "address, optionally followed by =#RRGGBB (repeatable, in order; "
                        "default: the stored calendars)");
    command
        ->add_option("--timezone", options->timezone,
                     "IANA time-zone name for the calendars (default: the stored zone, "
                     "else this machine's)")
        ->check(time_zone_check());
    command->add_option("--day-map", options->day_map_path,
                        "JSON object of day keys (YYYY-MM-DD), each a list of event records, "
                        "as `orvela-cli events` prints it");
    command->add_option("--year", options->year,
                        "Planner year, 1 to 9999 (default: the stored year)");
    command->add_option("--output,-o", options->output,
                        "PDF file to write (default: the stored folder and file name)");
    // `check` returns the option it was called on, so the pointer kept here is the option itself,
    // and its count later tells whether the user gave it. The range is checked during parsing,
    // before `run` starts.
    options->start_hour_option =
        command->add_option("--start-hour", options->start_hour, "First hour row of the day pages")
            ->check(CLI::Range(0, 23));
    options->end_hour_option =
        command->add_option("--end-hour", options->end_hour, "Last hour row of the day pages")
            ->check(CLI::Range(0, 23));
    options->note_pages_option = command
                                     ->add_option("--daily-note-pages", options->daily_note_pages,
                                                  "Note pages after each day page, 0 to " +
                                                      std::to_string(MAX_DAILY_NOTE_PAGES))
                                     ->check(CLI::Range(0, MAX_DAILY_NOTE_PAGES));
    // The flags start as false and are only ever turned on, which is why `layout_settings` reads
    // false as "not given" for the stored choices.
    command->add_flag("--week-starts-sunday", options->week_starts_sunday,
                      "Weeks run Sunday to Saturday (default: Monday, ISO week numbers)");
    command->add_flag("--use-24hr-clock", options->use_24hr_clock,
                      "Hour labels and event times in 24-hour form");
    command->add_flag("--full-width-events", options->full_width_events,
                      "Timed events on day pages may take the full width");
    command->add_flag("--no-todos", options->no_todos, "Leave out the to-do section of day pages");
    command->add_flag("--no-note-lines", options->no_note_lines, "Leave note pages unruled");
    add_device_option(*command, options->device);
    command->add_option("--color", options->colors,
                        "Colour of a calendar's events, SOURCE=#RRGGBB (repeatable); SOURCE is "
                        "the events' source_url");
    command->footer(
        "Calendars that cannot be loaded are named on standard error; the planner leaves out "
        "their events.\n"
        "Exit codes: 0 written, 5 no calendar could be loaded (nothing written), 2 bad options "
        "or settings, 1 any other failure.");
    // Runs during parsing, once the options are filled in, so a CliError thrown by `run` travels
    // out through the parser to the caller.
    command->callback([options] { run(*options); });
}

}  // namespace orvela::cli
