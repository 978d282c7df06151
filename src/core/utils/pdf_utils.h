// The drawing surface every planner page is drawn on, and the grid helper of the month pages.
// Coordinates are PDF points with the origin at the lower-left corner of the page.
#pragma once

#include <string>
#include <string_view>

#include "core/utils/color.h"

namespace orvela {

// The tablet screen, 954 x 1696 pixels at 264 pixels per inch, in points (3/11 pt per pixel).
inline constexpr double REMARKABLE_WIDTH = 954.0 * 72.0 / 264.0;
inline constexpr double REMARKABLE_HEIGHT = 1696.0 * 72.0 / 264.0;

class Canvas {
  public:
    virtual ~Canvas() = default;

    // Font by registered name ("NotoSansCJKtc", "Helvetica-Bold", ...) and size in points.
    virtual void set_font(std::string_view name, double size) = 0;
    // Text (UTF-8) with the left end of its baseline at (x, y), in the current font and fill.
    virtual void draw_string(double x, double y, std::string_view text) = 0;
    virtual void set_fill_color(const Color& color) = 0;
    virtual void set_stroke_color(const Color& color) = 0;
    virtual void set_line_width(double width) = 0;
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void circle(double cx, double cy, double radius, bool stroke, bool fill) = 0;
    virtual void rect(double x, double y, double width, double height, bool stroke, bool fill) = 0;
    virtual void round_rect(double x, double y, double width, double height, double radius,
                            bool stroke, bool fill) = 0;
    // Names the page being drawn; the destination shows the whole page.
    virtual void bookmark_page(std::string_view name) = 0;
    // An invisible link over (x1, y1)-(x2, y2) to a named destination.
    virtual void link_rect(double x1, double y1, double x2, double y2,
                           std::string_view destination) = 0;
    // Ends the page; later drawing goes on a new page in the initial graphics state.
    virtual void show_page() = 0;
    // Writes the whole document. Nothing is written before this.
    virtual void save() = 0;
};

// Grey 0.5 pt grid of rows x cols cells over the rectangle; colour and width stay set.
void draw_grid_lines(Canvas& canvas, double x, double y, double width, double height, int rows,
                     int cols);

}  // namespace orvela
