// Feeds arbitrary text through the day-map reader of `orvela-cli generate --day-map` and draws
// the planner of what it reads on a canvas that checks every number it is given. The first
// byte picks the planner year (2025 to 2028) and the layout settings, the rest is the JSON.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/calendar/day_map_reader.h"
#include "core/calendar/event_json.h"
#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/diagnostics.h"
#include "core/utils/json_nesting.h"

namespace {

// Larger day maps only make each run slower; their cost is measured apart.
constexpr size_t LARGEST_INPUT = 64 * 1024;

// Aborts (a finding) when a page is given a position or size that is not a finite number.
class CheckingCanvas final : public orvela::Canvas {
  public:
    void set_font(std::string_view, double size) override { _check(size); }
    void draw_string(double x, double y, std::string_view) override { _check(x, y); }
    void set_fill_color(const orvela::Color&) override {}
    void set_stroke_color(const orvela::Color&) override {}
    void set_line_width(double width) override { _check(width); }
    void line(double x1, double y1, double x2, double y2) override { _check(x1, y1, x2, y2); }
    void circle(double cx, double cy, double radius, bool, bool) override {
        _check(cx, cy, radius);
    }
    void rect(double x, double y, double width, double height, bool, bool) override {
        _check(x, y, width, height);
    }
    void round_rect(double x, double y, double width, double height, double radius, bool,
                    bool) override {
        _check(x, y, width, height, radius);
    }
    void bookmark_page(std::string_view) override {}
    void link_rect(double x1, double y1, double x2, double y2, std::string_view) override {
        _check(x1, y1, x2, y2);
    }
    void show_page() override {}
    void save() override {}

  private:
    template <class... Numbers>
    static void _check(Numbers... numbers) {
        if ((!std::isfinite(numbers) || ...)) {
            std::fprintf(stderr, "a page was given a number that is not finite\n");
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        orvela::set_diagnostic_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > LARGEST_INPUT)
        return 0;
    const uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The command's streaming reader must read exactly what the tree reader reads, and refuse
    // what it refuses with the same message.
    const auto outcome = [](const auto& read) -> std::pair<std::string, orvela::DayMap> {
        try {
            return {"", read()};
        } catch (const std::exception& error) {
            return {std::string("refused: ") + error.what(), {}};
        }
    };
    auto [error, day_map] =
        outcome([&] { return orvela::read_day_map_json(text, orvela::StartEndForm::typed); });
    const auto [tree_error, tree_day_map] = outcome([&] {
        return orvela::day_map_from_json(orvela::parse_json_with_nesting_limit(text),
                                         orvela::StartEndForm::typed);
    });
    if (error != tree_error ||
        orvela::day_map_to_json(day_map) != orvela::day_map_to_json(tree_day_map)) {
        std::fprintf(stderr, "the streaming reader differs: \"%s\" / \"%s\"\n", error.c_str(),
                     tree_error.c_str());
        std::abort();
    }
    if (!error.empty())
        return 0;  // not JSON, or not a day map: refused as the command refuses it

    orvela::PlannerSettings settings;
    settings.year = 2025 + (choice & 3);
    settings.week_starts_sunday = (choice & 4) != 0;
    settings.full_width_events = (choice & 8) != 0;
    settings.use_24hr_clock = (choice & 16) != 0;
    // Ordinary hours, hours that run past midnight, the whole day, a single hour.
    static constexpr int HOURS[4][2] = {{8, 18}, {16, 2}, {0, 23}, {12, 12}};
    settings.start_hour = HOURS[(choice >> 5) & 3][0];
    settings.end_hour = HOURS[(choice >> 5) & 3][1];
    settings.show_todos = (choice & 128) == 0;

    const orvela::CalendarColors colors = {{"https://a.example/cal.ics", "#1E88E5"},
                                           {"b", "#E53935"}};
    orvela::EnhancedPlannerGenerator generator(settings);
    CheckingCanvas canvas;
    generator.render(canvas, &day_map, &colors);
    return 0;
}
