// Text set in one of the planner's fonts with fallback faces: characters the font lacks are
// taken, run by run, from the first fallback face that has them; the runs are ordered for
// display with the Unicode bidirectional algorithm and shaped with HarfBuzz. Drawing and
// measuring both use this, so measured widths are the widths drawn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvela {

class FallbackFonts;
class FontFace;

// A font as text is set in it: an embedded face, or a standard font (face null) measured with
// `standard_widths` (1/1000 em by WinAnsi code), each with its fallback faces (may be null).
struct FontSet {
    std::shared_ptr<const FontFace> face;
    const std::array<std::uint16_t, 256>* standard_widths = nullptr;
    const FallbackFonts* fallbacks = nullptr;
};

struct PlacedGlyph {
    const FontFace* face = nullptr;  // nullptr: the standard font, `index` is a WinAnsi code
    std::uint16_t index = 0;
    std::int32_t advance = 0;  // font units (1/1000 em for the standard font)
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    // The characters (indices into TextLayout::characters) this glyph is the first glyph of;
    // empty for the later glyphs of a cluster.
    std::uint32_t text_begin = 0;
    std::uint32_t text_end = 0;
    // Set for a glyph drawn in place of characters no font has: the character it shows.
    char32_t placeholder = 0;
    // Drawn in a right-to-left run: text extraction reads its characters in visual order.
    bool right_to_left = false;
    // On the first of several glyphs drawn for one cluster of left-to-right text: how many
    // they are, and the cluster's characters, which extraction should read in their place.
    std::uint16_t actual_glyphs = 0;
    std::uint32_t actual_begin = 0;
    std::uint32_t actual_end = 0;
};

struct TextLayout {
    std::u32string characters;                           // the text, in logical order
    std::vector<PlacedGlyph> glyphs;                     // in visual order, left to right
    std::vector<std::shared_ptr<const FontFace>> faces;  // every face the glyphs use
    // Width in points at `size`.
    double width(double size) const;
};

// True for characters drawn one glyph each from the font's character map, left to right:
// no shaping and no reordering needed. Only such text takes the quick paths below.
bool is_simple_code_point(char32_t code_point);

// Sum of the advances (font units) of a text of simple characters that the face all has.
// False, with `total` unspecified, when the text needs layout_text().
bool simple_text_advance(const FontFace& face, std::string_view utf8, std::uint64_t& total);
// The same for a standard font: false when a character is not in WinAnsi.
bool simple_standard_advance(std::string_view utf8, const std::array<std::uint16_t, 256>& widths,
                             std::uint32_t& total);

TextLayout layout_text(std::string_view utf8, const FontSet& fonts);

}  // namespace orvela
