// The title inside a timed event box on the daily page: its lines, where they stand and the
// size they are set at, so that no glyph runs outside the box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvela {

struct BoxTextLine {
    std::string text;
    double baseline = 0;
};

struct BoxText {
    double font_size = 8;
    std::vector<BoxTextLine> lines;  // each starts 4 points in from the box's left edge
};

struct BoxArea {
    double x = 0, bottom = 0, width = 0, height = 0;
};

// The title wrapped into as many lines of 9 as the box's height allows (two for an event of an
// hour or more), set in FONT_BOLD at size 8. Where a glyph of that would stand outside the box
// (a short box, a narrow one), the title is one line at the largest size from 8 down to 6 that
// fits, centred on its glyphs' height, else at 6 shortened with "..". A box with a border of
// `border_width` (stroked on its edge) keeps the glyphs off the border's inner half too.
BoxText timed_box_text(std::string_view title, const BoxArea& box, int length_minutes,
                       double border_width = 0);

}  // namespace orvela
