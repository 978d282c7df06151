// A canvas that records every operation, so geometry tests can assert positions exactly.
#pragma once

#include <string>
#include <vector>

#include "core/utils/color.h"
#include "core/utils/pdf_utils.h"

namespace orvela::testing {

struct DrawOp {
    enum class Kind { text, line, circle, rect, round_rect, link, bookmark, show_page };
    Kind kind;
    int page = 0;                           // 0-based page index
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // text: (x, y); line/link: ends; rect: x, y, w, h
    double radius = 0;
    bool stroke = false, fill = false;
    std::string text;  // text, link destination, bookmark name
    std::string font;  // text: font in force
    double font_size = 0;
    Color fill_color;  // state in force when the op was recorded
    Color stroke_color;
    double line_width = 1;
};

class RecordingCanvas final : public Canvas {
  public:
    void set_font(std::string_view name, double size) override;
    void draw_string(double x, double y, std::string_view text) override;
    void set_fill_color(const Color& color) override { _fill = color; }
    void set_stroke_color(const Color& color) override { _stroke = color; }
    void set_line_width(double width) override { _line_width = width; }
    void line(double x1, double y1, double x2, double y2) override;
    void circle(double cx, double cy, double radius, bool stroke, bool fill) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void round_rect(double x, double y, double width, double height, double radius, bool stroke,
                    bool fill) override;
    void bookmark_page(std::string_view name) override;
    void link_rect(double x1, double y1, double x2, double y2,
                   std::string_view destination) override;
    void show_page() override;
    void save() override { saved = true; }

    std::vector<DrawOp> ops;
    int page = 0;
    bool saved = false;

    // Operations of one kind (on one page when page >= 0).
    std::vector<DrawOp> of_kind(DrawOp::Kind kind, int on_page = -1) const;
    // Texts drawn on a page, in drawing order.
    std::vector<std::string> texts(int on_page) const;

  private:
    DrawOp _base(DrawOp::Kind kind) const;
    std::string _font = "Helvetica";
    double _font_size = 12;
    Color _fill = colors::BLACK;
    Color _stroke = colors::BLACK;
    double _line_width = 1;
};

}  // namespace orvela::testing
