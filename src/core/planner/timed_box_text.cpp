#include "core/planner/timed_box_text.h"

#include <algorithm>
#include <optional>

#include "core/planner/text_wrap.h"
#include "core/utils/fonts.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

constexpr double FONT_SIZE = 8;
constexpr double SMALLEST_FONT_SIZE = 6;
constexpr double FONT_SIZE_STEP = 0.5;
constexpr double LINE_HEIGHT = 9;
constexpr double TEXT_INSET = 4;     // from the box's left edge to the text
constexpr double TEXT_ROOM = 6;      // box width less the room the text may take
constexpr double SHRUNK_PAD = 0.25;  // above and below the glyphs of a shrunk line
constexpr double TOLERANCE = 1e-9;
constexpr std::string_view SHORT_MARK = "..";
// How far a prefix may run past the room before longer ones are no longer tried: shaping can
// draw a longer prefix narrower (kerning, ligatures), never by this much.
constexpr double PREFIX_SLACK = 10;

bool inside(const TextInk& ink, double x, double baseline, const BoxArea& box) {
    if (!ink.inked)
        return true;
    return x + ink.left >= box.x - TOLERANCE && x + ink.right <= box.x + box.width + TOLERANCE &&
           baseline + ink.bottom >= box.bottom - TOLERANCE &&
           baseline + ink.top <= box.bottom + box.height + TOLERANCE;
}

// The lines as the box's height asks for them at size 8.
BoxText standard_text(std::string_view title, const BoxArea& box, int length_minutes) {
    const double available_height = box.height - 6;
    double line_height = LINE_HEIGHT;
    int line_count = std::max(1, static_cast<int>(available_height / LINE_HEIGHT));
    if (length_minutes >= 60 && line_count < 2) {
        line_count = 2;
        line_height = available_height / 2;
    }
    const std::vector<std::string> lines =
        wrap_text_measured(title, box.width - TEXT_ROOM, line_count);
    BoxText text;
    if (lines.size() == 1) {
        text.lines.push_back({lines.front(), box.bottom + box.height / 2 - 3});
    } else if (!lines.empty()) {
        const auto n = static_cast<double>(lines.size());
        double baseline =
            box.bottom + (box.height - n * line_height) / 2 + (n - 1) * line_height + 2;
        for (const std::string& line : lines) {
            text.lines.push_back({line, baseline});
            baseline -= line_height;
        }
    }
    return text;
}

// The baseline that centres one line's glyphs in `area`, when the line fits the box and its
// glyphs fit the area.
std::optional<double> fitting_baseline(const std::string& line, double size, const BoxArea& box,
                                       const BoxArea& area) {
    const std::string& bold = FONT_BOLD();
    if (string_width(line, bold, size) > box.width - TEXT_ROOM)
        return std::nullopt;
    const TextInk ink = text_ink(line, bold, size);
    if (!ink.inked)
        return area.bottom + area.height / 2;
    const double glyph_height = ink.top - ink.bottom;
    // A little air above and below, except at the smallest size, which may fill the height.
    const double pad = size > SMALLEST_FONT_SIZE ? SHRUNK_PAD : 0;
    if (glyph_height > area.height - 2 * pad)
        return std::nullopt;
    const double baseline = area.bottom + (area.height - glyph_height) / 2 - ink.bottom;
    if (!inside(ink, box.x + TEXT_INSET, baseline, area))
        return std::nullopt;
    return baseline;
}

}  // namespace

BoxText timed_box_text(std::string_view title, const BoxArea& box, int length_minutes,
                       double border_width) {
    BoxText text = standard_text(title, box, length_minutes);
    const std::string& bold = FONT_BOLD();
    // What the glyphs may cover: the box less the part of its border that lies inside.
    const double inset = border_width / 2;
    const BoxArea area{box.x + inset, box.bottom + inset, box.width - border_width,
                       box.height - border_width};
    const bool fits = std::all_of(text.lines.begin(), text.lines.end(), [&](const auto& line) {
        return inside(text_ink(line.text, bold, FONT_SIZE), box.x + TEXT_INSET, line.baseline,
                      area);
    });
    if (fits)
        return text;

    // The whole title on one line, smaller step by step.
    const std::string whole = joined_words(title);
    for (double size = FONT_SIZE; size >= SMALLEST_FONT_SIZE - TOLERANCE; size -= FONT_SIZE_STEP) {
        if (const auto baseline = fitting_baseline(whole, size, box, area))
            return BoxText{size, {{whole, *baseline}}};
    }

    // Still too long at the smallest size: the longest prefix that fits with "..". Prefixes
    // are tried from the shortest up, so a very long title costs only what the box can hold.
    const std::u32string characters = utf8_to_code_points(whole);
    std::optional<BoxText> longest;
    for (size_t keep = 1; keep < characters.size(); ++keep) {
        std::u32string prefix = characters.substr(0, keep);
        if (string_width(code_points_to_utf8(prefix), bold, SMALLEST_FONT_SIZE) >
            box.width - TEXT_ROOM + PREFIX_SLACK) {
            break;
        }
        while (!prefix.empty() && prefix.back() == U' ')
            prefix.pop_back();
        const std::string line = code_points_to_utf8(prefix) + std::string(SHORT_MARK);
        if (const auto baseline = fitting_baseline(line, SMALLEST_FONT_SIZE, box, area))
            longest = BoxText{SMALLEST_FONT_SIZE, {{line, *baseline}}};
    }
    if (longest)
        return *longest;
    return BoxText{SMALLEST_FONT_SIZE, {}};  // not one character fits
}

}  // namespace orvela
