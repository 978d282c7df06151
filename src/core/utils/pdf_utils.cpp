/*
 * Strokes a grid as full-length lines, so neighbouring cells share one line.
 */
#include "core/utils/pdf_utils.h"

namespace orvela {

void draw_grid_lines(Canvas& canvas, double x, double y, double width, double height, int rows,
                     int cols) {
    canvas.set_stroke_color(colors::GREY);
    canvas.set_line_width(0.5);
    // rows and cols must be at least 1; height 100 with 4 rows gives 5 lines, 25 apart, both edges
    // included.
    const double row_height = height / rows;
    for (int i = 0; i <= rows; ++i) {
        canvas.line(x, y + i * row_height, x + width, y + i * row_height);
    }
    const double column_width = width / cols;
    for (int j = 0; j <= cols; ++j) {
        canvas.line(x + j * column_width, y, x + j * column_width, y + height);
    }
}

}  // namespace orvela
