// The planner written as a PDF file. Kept apart from the page drawing, so that drawing on
// another canvas (tests, the fuzzer) does not need the PDF writer.
#include "core/pdf/pdf_canvas.h"
#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

std::filesystem::path EnhancedPlannerGenerator::generate(const std::filesystem::path& output_path,
                                                         const DayMap* day_map,
                                                         const CalendarColors* calendar_colors) {
    PdfCanvas canvas(output_path, _page_width, _page_height);
    render(canvas, day_map, calendar_colors);
    return output_path;
}

}  // namespace orvela
