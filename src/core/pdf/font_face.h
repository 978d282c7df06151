// One OpenType font file (CID-keyed CFF outlines), loaded once and shared: character lookup and
// advances for measuring, the face's metrics, and subsets of its outlines for embedding.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvela {

class FontFace {
  public:
    // What a character becomes in this font: the code written into the PDF (the glyph's CID)
    // and its advance in font units. A character the font lacks gets the .notdef glyph.
    struct Glyph {
        std::uint16_t code = 0;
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

    Glyph glyph(char32_t code_point) const {
        if (code_point < _bmp.size())
            return _bmp[code_point];
        const auto it = _astral.find(code_point);
        return it == _astral.end() ? _bmp_notdef() : it->second;
    }
    // Sum of the advances of a UTF-8 text, in font units.
    std::uint64_t text_advance(std::string_view utf8) const;
    // Advance of the glyph behind a code, in font units.
    std::uint16_t code_advance(std::uint16_t code) const;

    const Metrics& metrics() const { return _metrics; }
    const std::filesystem::path& path() const { return _path; }

    // The CFF outlines of the glyphs behind `codes` (and .notdef), for a CIDFontType0C stream.
    // The subset keeps each glyph's CID, so the codes written while drawing select it.
    // Throws std::runtime_error on failure.
    std::string subset_cff(const std::vector<std::uint16_t>& codes) const;

  private:
    FontFace();
    Glyph _bmp_notdef() const { return Glyph{0, _notdef_advance}; }

    struct Handles;
    std::unique_ptr<Handles> _handles;
    std::filesystem::path _path;
    Metrics _metrics;
    std::vector<Glyph> _bmp;  // indexed by code point below U+10000
    std::unordered_map<char32_t, Glyph> _astral;
    std::vector<std::uint16_t> _code_to_glyph;  // CID -> glyph index of the font file
    std::vector<std::uint16_t> _advances;       // by glyph index
    std::uint16_t _notdef_advance = 0;
};

}  // namespace orvela
