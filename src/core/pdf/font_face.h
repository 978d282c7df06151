// One OpenType font file (CID-keyed CFF outlines), loaded once and shared: character lookup and
// advances for measuring, the face's metrics, and subsets of its outlines for embedding.
// A loaded face may be used from several threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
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

    struct Metrics {
        double units_per_em = 1000;
        double ascent = 0, descent = 0, cap_height = 0;  // font units
        std::array<double, 4> bbox{};                    // font units
        std::string postscript_name;
        // The CFF font's character collection (registry, ordering, supplement).
        std::string registry = "Adobe", ordering = "Identity";
        int supplement = 0;
    };

    // Opens a font file. Throws std::runtime_error when the file is missing or unreadable, when
    // FreeType rejects it, or when its outlines cannot be embedded as a CID-keyed CFF font.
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

    const Metrics& metrics() const { return _metrics; }
    const std::filesystem::path& path() const { return _path; }

    // The CFF outlines of `glyphs` (and .notdef), for a CIDFontType0C stream. `characters` are
    // the characters the glyphs were drawn for: the subset is planned from them when they map
    // to exactly those glyphs, which is much cheaper than from glyph indices. The subset keeps
    // each glyph's CID, so the codes written while drawing select it; this is checked.
    // Throws std::runtime_error on failure.
    std::string subset_cff(const std::vector<std::uint16_t>& glyphs,
                           const std::vector<char32_t>& characters = {}) const;

  private:
    FontFace();
    std::uint16_t _look_up_code(std::uint16_t glyph_index) const;
    Glyph _look_up_glyph(char32_t code_point) const;

    struct Handles;
    std::unique_ptr<Handles> _handles;
    std::filesystem::path _path;
    Metrics _metrics;
    struct FreeDeleter {
        void operator()(std::uint32_t* values) const { std::free(values); }
    };
    // Caches filled on first use, read and written through std::atomic_ref: 0 while not yet
    // looked up, else the value plus one. They come zeroed from calloc, so the pages of a
    // 65,536-entry table that are never used are never touched.
    using LookupTable = std::unique_ptr<std::uint32_t[], FreeDeleter>;
    LookupTable _bmp;                      // glyph index by code point below U+10000
    LookupTable _codes;                    // CID by glyph index
    std::vector<std::uint16_t> _advances;  // by glyph index
};

}  // namespace orvela
