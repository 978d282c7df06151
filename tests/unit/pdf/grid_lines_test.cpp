/*
 * Draws grids on a recording canvas and checks the number, place, colour and thickness of the
 * recorded lines, where a grid has one more line in each direction than it has cells.
 */
#include <gtest/gtest.h>

#include "core/utils/pdf_utils.h"
#include "support/recording_canvas.h"

namespace orvela {
namespace {

using testing::DrawOp;
using testing::RecordingCanvas;

TEST(GridLines, FiveBySevenFramesTheRectangle) {
    RecordingCanvas canvas;
    const double x = 18.5, y = 40.25, width = 223.18, height = 300.6;
    draw_grid_lines(canvas, x, y, width, height, 5, 7);

    std::vector<DrawOp> horizontal, vertical;
    // Lines are sorted by whether both ends share a y. A slanted line would land among the
    // vertical ones and fail the check that x1 equals x2.
    for (const DrawOp& op : canvas.of_kind(DrawOp::Kind::line)) {
        EXPECT_EQ(op.stroke_color, colors::GREY);
        EXPECT_EQ(op.line_width, 0.5);
        (op.y1 == op.y2 ? horizontal : vertical).push_back(op);
    }
    ASSERT_EQ(horizontal.size(), 6u);
    ASSERT_EQ(vertical.size(), 8u);
    for (size_t i = 0; i < horizontal.size(); ++i) {
        EXPECT_EQ(horizontal[i].x1, x);
        EXPECT_EQ(horizontal[i].x2, x + width);
        EXPECT_DOUBLE_EQ(horizontal[i].y1, y + static_cast<double>(i) * height / 5);
    }
    for (size_t j = 0; j < vertical.size(); ++j) {
        EXPECT_EQ(vertical[j].y1, y);
        EXPECT_EQ(vertical[j].y2, y + height);
        EXPECT_DOUBLE_EQ(vertical[j].x1, x + static_cast<double>(j) * width / 7);
        EXPECT_EQ(vertical[j].x1, vertical[j].x2);
    }
    // The outer four lines lie exactly on the rectangle's edges.
    EXPECT_EQ(horizontal.front().y1, y);
    EXPECT_DOUBLE_EQ(horizontal.back().y1, y + height);
    EXPECT_EQ(vertical.front().x1, x);
    EXPECT_DOUBLE_EQ(vertical.back().x1, x + width);
}

TEST(GridLines, OneCellIsItsFrame) {
    RecordingCanvas canvas;
    draw_grid_lines(canvas, 0, 0, 10, 20, 1, 1);
    // Two lines each way and none inside.
    EXPECT_EQ(canvas.of_kind(DrawOp::Kind::line).size(), 4u);
}

}  // namespace
}  // namespace orvela
