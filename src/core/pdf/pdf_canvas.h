// The planner's PDF writer: pages drawn straight into content streams in page coordinates,
// named /Fit destinations, borderless link annotations, CJK fonts embedded as subsets, the
// standard Helvetica faces by name. The file is written once, by save().
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/utils/pdf_utils.h"

namespace orvela {

class PdfCanvas final : public Canvas {
  public:
    PdfCanvas(std::filesystem::path output_path, double page_width, double page_height);
    ~PdfCanvas() override;
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    void set_font(std::string_view name, double size) override;
    void draw_string(double x, double y, std::string_view text) override;
    void set_fill_color(const Color& color) override;
    void set_stroke_color(const Color& color) override;
    void set_line_width(double width) override;
    void line(double x1, double y1, double x2, double y2) override;
    void circle(double cx, double cy, double radius, bool stroke, bool fill) override;
    void rect(double x, double y, double width, double height, bool stroke, bool fill) override;
    void round_rect(double x, double y, double width, double height, double radius, bool stroke,
                    bool fill) override;
    void bookmark_page(std::string_view name) override;
    void link_rect(double x1, double y1, double x2, double y2,
                   std::string_view destination) override;
    void show_page() override;
    // Writes the document to a temporary file beside the output path and renames it over the
    // output. Throws std::runtime_error with a readable message; the output is then untouched.
    void save() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace orvela
