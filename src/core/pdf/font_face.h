// One OpenType font file (CID-keyed CFF or TrueType outlines), loaded once and shared: character
// lookup and advances for measuring, shaping, the face's metrics, and subsets of its outlines
// for embedding. A loaded face may be used from several threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvela {

class FontFace {
  public:
    // What a character becomes in this font: its glyph and the glyph's advance in font units.
    // A character the font lacks gets the .notdef glyph (index 0).
    struct Glyph {
        std::uint16_t index = 0;
        std::uint16_t advance = 0;
    };

    // The area a glyph's outline covers, in font units from its origin on the baseline.
    struct Ink {
        std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    };

    struct Metrics {
        double units_per_em = 1000;
        double ascent = 0, descent = 0, cap_height = 0;  // font units
        std::array<double, 4> bbox{};                    // font units
        std::string postscript_name;
        // The CFF font's character collection (registry, ordering, supplement).
        std::string registry = "Adobe", ordering = "Identity";
        int supplement = 0;
    };

    // One glyph of shaped text: advance and offsets in font units, and the code points (as
    // indices into the shaped text) of the cluster it starts; both 0 for a later glyph of a
    // cluster.
    struct ShapedGlyph {
        std::uint16_t index = 0;
        std::int32_t advance = 0;
        std::int32_t x_offset = 0;
        std::int32_t y_offset = 0;
        std::uint32_t cluster = 0;
    };

    // Opens a font file. Throws std::runtime_error when the file is missing or unreadable, when
    // FreeType rejects it, or when its outlines are neither CID-keyed CFF nor TrueType.
    static std::shared_ptr<const FontFace> load(const std::filesystem::path& path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Looked up in the character map on first use (below U+10000, then cached).
    Glyph glyph(char32_t code_point) const {
        if (code_point < 0x10000) {
            const std::uint32_t cached =
                std::atomic_ref(_bmp[code_point]).load(std::memory_order_relaxed);
            if (cached != 0)
                return Glyph{static_cast<std::uint16_t>(cached - 1), _advances[cached - 1]};
        }
        return _look_up_glyph(code_point);
    }
    // Sum of the advances of a UTF-8 text, in font units.
    std::uint64_t text_advance(std::string_view utf8) const;
    std::uint16_t advance(std::uint16_t glyph_index) const {
        return glyph_index < _advances.size() ? _advances[glyph_index] : _advances[0];
    }
    // The code that selects a glyph in the PDF: its CID. Looked up once per glyph, then cached.
    std::uint16_t code(std::uint16_t glyph_index) const {
        const std::uint32_t cached =
            std::atomic_ref(_codes[glyph_index]).load(std::memory_order_relaxed);
        return cached != 0 ? static_cast<std::uint16_t>(cached - 1) : _look_up_code(glyph_index);
    }

    // All zero for a glyph without outline (a space).
    Ink ink(std::uint16_t glyph_index) const;

    bool has_glyph(char32_t code_point) const { return glyph(code_point).index != 0; }
    // TrueType outlines are embedded as CIDFontType2 with their glyph indices as codes; CFF
    // outlines as CIDFontType0C with their CIDs as codes.
    bool true_type() const { return _true_type; }

    // Shapes text[start, start + length) in one direction; the rest of `text` is context.
    // Glyphs come in visual order; `cluster` is an index into `text`.
    void shape(std::u32string_view text, size_t start, size_t length, bool right_to_left,
               std::vector<ShapedGlyph>& out) const;

    const Metrics& metrics() const { return _metrics; }
    const std::filesystem::path& path() const { return _path; }

    // The CFF outlines of `glyphs` (and .notdef), for a CIDFontType0C stream. `characters` are
    // the characters the glyphs were drawn for: the subset is planned from them when they map
    // to exactly those glyphs, which is much cheaper than from glyph indices. The subset keeps
    // each glyph's CID, so the codes written while drawing select it; this is checked.
    // Throws std::runtime_error on failure.
    std::string subset_cff(const std::vector<std::uint16_t>& glyphs,
                           const std::vector<char32_t>& characters = {}) const;

    // A TrueType subset of `glyphs` (and .notdef) for a FontFile2 stream, with the new glyph
    // index of each original one. Throws std::runtime_error on failure.
    struct TrueTypeSubset {
        std::string font_file;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> new_index_by_old;
    };
    TrueTypeSubset subset_true_type(const std::vector<std::uint16_t>& glyphs) const;

  private:
    FontFace();
    std::uint16_t _look_up_code(std::uint16_t glyph_index) const;
    Glyph _look_up_glyph(char32_t code_point) const;

    struct Handles;
    std::unique_ptr<Handles> _handles;
    std::filesystem::path _path;
    Metrics _metrics;
    bool _true_type = false;
    struct FreeDeleter {
        void operator()(std::uint32_t* values) const { std::free(values); }
    };
    // Caches filled on first use, read and written through std::atomic_ref: 0 while not yet
    // looked up, else the value plus one. They come zeroed from calloc, so the pages of a
    // 65,536-entry table that are never used are never touched.
    using LookupTable = std::unique_ptr<std::uint32_t[], FreeDeleter>;
    LookupTable _bmp;    // glyph index by code point below U+10000
    LookupTable _codes;  // CID by glyph index
    struct FreeInkDeleter {
        void operator()(std::uint64_t* values) const { std::free(values); }
    };
    // Ink boxes by glyph index, looked up on first use: HarfBuzz reads a CFF glyph's outline
    // to answer, far too slow for every line measured.
    std::unique_ptr<std::uint64_t[], FreeInkDeleter> _inks;
    std::vector<std::uint16_t> _advances;  // by glyph index
};

}  // namespace orvela
