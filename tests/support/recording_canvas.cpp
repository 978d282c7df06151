/*
 * Turns drawing calls into a list of records that tests can search. The setters change only the
 * current font, colours and line width; a drawing call copies that state through _base(), adds its
 * own geometry or text and appends the record to ops, so a later setter does not alter earlier
 * records. show_page() ends a page and puts the state back to its starting values. of_kind() and
 * texts() filter the list without changing it.
 */
#include "support/recording_canvas.h"

namespace orvela::testing {

// Fields that a kind does not use keep their zero or empty defaults, so a caller sets just the
// geometry, flags or text it needs.
DrawOp RecordingCanvas::_base(DrawOp::Kind kind) const {
    DrawOp op{};
    op.kind = kind;
    op.page = page;
    op.font = _font;
    op.font_size = _font_size;
    op.fill_color = _fill;
    op.stroke_color = _stroke;
    op.line_width = _line_width;
    return op;
}

void RecordingCanvas::set_font(std::string_view name, double size) {
    _font = std::string(name);
    _font_size = size;
}

void RecordingCanvas::draw_string(double x, double y, std::string_view text) {
    DrawOp op = _base(DrawOp::Kind::text);
    op.x1 = x, op.y1 = y, op.text = std::string(text);
    ops.push_back(op);
}

void RecordingCanvas::line(double x1, double y1, double x2, double y2) {
    DrawOp op = _base(DrawOp::Kind::line);
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    ops.push_back(op);
}

void RecordingCanvas::circle(double cx, double cy, double radius, bool stroke, bool fill) {
    DrawOp op = _base(DrawOp::Kind::circle);
    op.x1 = cx, op.y1 = cy, op.radius = radius, op.stroke = stroke, op.fill = fill;
    ops.push_back(op);
}

void RecordingCanvas::rect(double x, double y, double width, double height, bool stroke,
                           bool fill) {
    DrawOp op = _base(DrawOp::Kind::rect);
    // x2 and y2 hold the width and height, not the opposite corner: rect(10, 20, 30, 5) is stored
    // as 10, 20, 30, 5, and its right edge is at x = 40.
    op.x1 = x, op.y1 = y, op.x2 = width, op.y2 = height, op.stroke = stroke, op.fill = fill;
    ops.push_back(op);
}

void RecordingCanvas::round_rect(double x, double y, double width, double height, double radius,
                                 bool stroke, bool fill) {
    DrawOp op = _base(DrawOp::Kind::round_rect);
    op.x1 = x, op.y1 = y, op.x2 = width, op.y2 = height, op.radius = radius;
    op.stroke = stroke, op.fill = fill;
    ops.push_back(op);
}

void RecordingCanvas::bookmark_page(std::string_view name) {
    DrawOp op = _base(DrawOp::Kind::bookmark);
    op.text = std::string(name);
    ops.push_back(op);
}

void RecordingCanvas::link_rect(double x1, double y1, double x2, double y2,
                                std::string_view destination) {
    DrawOp op = _base(DrawOp::Kind::link);
    // Unlike a rectangle, a link stores both corners as given, so its width is x2 - x1.
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2, op.text = std::string(destination);
    ops.push_back(op);
}

void RecordingCanvas::show_page() {
    // Recorded before the increment, so the operation carries the index of the page it ends: the
    // first call stores page 0 and leaves page at 1.
    ops.push_back(_base(DrawOp::Kind::show_page));
    ++page;
    // These values repeat the member initialisers in the header and must stay equal to them, so
    // that every page starts from the same state as the first.
    _font = "Helvetica";
    _font_size = 12;
    _fill = colors::BLACK;
    _stroke = colors::BLACK;
    _line_width = 1;
}

std::vector<DrawOp> RecordingCanvas::of_kind(DrawOp::Kind kind, int on_page) const {
    std::vector<DrawOp> result;
    for (const DrawOp& op : ops) {
        // A negative on_page matches every page. Matches keep their order in ops, which texts()
        // relies on for drawing order.
        if (op.kind == kind && (on_page < 0 || op.page == on_page))
            result.push_back(op);
    }
    return result;
}

std::vector<std::string> RecordingCanvas::texts(int on_page) const {
    std::vector<std::string> result;
    for (const DrawOp& op : of_kind(DrawOp::Kind::text, on_page))
        result.push_back(op.text);
    return result;
}

}  // namespace orvela::testing
