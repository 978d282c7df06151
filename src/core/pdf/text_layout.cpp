/*
 * Turns UTF-8 text into glyphs in drawing order, left to right, along with the characters they
 * stand for. Layouter first picks a font source for each character, then lets ICU split the text
 * into runs of one direction, cuts those into pieces of one source and places each piece directly,
 * through the font's shaping or as visible placeholders. Text ranges count code points in
 * TextLayout::characters, which must be filled before run(). The two simple_ functions measure
 * plain text without building a layout and return false when the text needs the full path.
 */
#include "core/pdf/text_layout.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "core/pdf/fallback_fonts.h"
#include "core/pdf/font_face.h"
#include "core/pdf/standard_font_metrics.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Lets unique_ptr close the ICU object on each way out of run().
struct UBiDiDeleter {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// Where a character is drawn from.
struct Source {
    enum Kind { STANDARD, FACE, PLACEHOLDER } kind = PLACEHOLDER;
    const FontFace* face = nullptr;
    // Neighbouring characters share a piece only while both kind and face are equal.
    bool operator==(const Source&) const = default;
};

// win_ansi_code answers '?' for a missing character, so a real question mark has to be accepted
// separately.
bool standard_has(char32_t code_point) {
    return code_point == '?' || win_ansi_code(code_point) != '?';
}

// Marks, joiners and variation selectors stay with the character before them.
bool follows_previous(char32_t code_point) {
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(code_point)));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR ||
           type == U_COMBINING_SPACING_MARK;
}

class Layouter {
  public:
    Layouter(const FontSet& fonts, TextLayout& layout) : _fonts(fonts), _layout(layout) {}

    void run() {
        const std::u32string& text = _layout.characters;
        std::vector<Source> sources(text.size());
        // Runs from first to last because each choice may copy the one before it: a second mark in
        // a row still gets the face of their base character.
        for (size_t i = 0; i < text.size(); ++i)
            sources[i] = _source_for(text[i], i > 0 ? &sources[i - 1] : nullptr);

        // The bidirectional algorithm works on UTF-16: map its indices back to characters.
        std::u16string utf16;
        std::vector<std::uint32_t> character_at;  // by UTF-16 index
        for (size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            // Characters from 0x10000 up take two UTF-16 units, and both map back to the same
            // character: U+1F600 becomes D83D DE00, and the text a, U+1F600, b gives the indices
            // 0, 1, 1, 2 and the closing 3.
            if (c >= 0x10000) {
                utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                character_at.push_back(static_cast<std::uint32_t>(i));
            } else {
                utf16.push_back(static_cast<char16_t>(c));
            }
            character_at.push_back(static_cast<std::uint32_t>(i));
        }
        // This closing entry lets a run that reaches the end of the text look up start + length.
        character_at.push_back(static_cast<std::uint32_t>(text.size()));

        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBiDi, UBiDiDeleter> bidi(
            ubidi_openSized(static_cast<int32_t>(utf16.size()), 0, &status));
        if (U_SUCCESS(status)) {
            // With UBIDI_DEFAULT_LTR the first strongly directional character sets the paragraph's
            // direction, and a text without one is left to right.
            ubidi_setPara(bidi.get(), utf16.data(), static_cast<int32_t>(utf16.size()),
                          UBIDI_DEFAULT_LTR, nullptr, &status);
        }
        const int32_t run_count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : -1;
        if (U_FAILURE(status) || run_count < 0) {
            _place_directional_run(0, text.size(), false, sources);  // left to right as a whole
            return;
        }
        for (int32_t r = 0; r < run_count; ++r) {
            int32_t start = 0, length = 0;
            // Visual runs come in the order they are drawn, from the left, while start and length
            // refer to the text in its logical order.
            const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), r, &start, &length);
            const size_t first = character_at[static_cast<size_t>(start)];
            const size_t end = character_at[static_cast<size_t>(start + length)];
            _place_directional_run(first, end, direction == UBIDI_RTL, sources);
        }
    }

  private:
    // Tries the sources in a fixed order. Inheriting comes first, so a mark stays with its base
    // even when that face lacks the mark, and the two are not cut into separate pieces. With a
    // main face the standard font is not considered at all, and control characters go to no font.
    Source _source_for(char32_t c, const Source* previous) {
        if (previous && previous->kind == Source::FACE && follows_previous(c))
            return *previous;
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return Source{Source::PLACEHOLDER, nullptr};
        if (_fonts.face) {
            if (_fonts.face->has_glyph(c))
                return Source{Source::FACE, _fonts.face.get()};
        } else if (standard_has(c)) {
            return Source{Source::STANDARD, nullptr};
        }
        if (_fonts.fallbacks) {
            if (const FontFace* face = _fonts.fallbacks->face_for(c))
                return Source{Source::FACE, face};
        }
        return Source{Source::PLACEHOLDER, nullptr};
    }

    // Characters [first, end) of one direction: cut into runs of one source, placed left to
    // right (so a right-to-left run's pieces come last first).
    void _place_directional_run(size_t first, size_t end, bool right_to_left,
                                const std::vector<Source>& sources) {
        // Sources A A B A from index 0 give the pieces [0,2), [2,3) and [3,4), which a
        // right-to-left run places as [3,4), [2,3), [0,2).
        std::vector<std::pair<size_t, size_t>> pieces;
        for (size_t i = first; i < end;) {
            size_t j = i + 1;
            while (j < end && sources[j] == sources[i])
                ++j;
            pieces.emplace_back(i, j);
            i = j;
        }
        if (right_to_left)
            std::reverse(pieces.begin(), pieces.end());
        for (const auto& [piece_first, piece_end] : pieces)
            _place_piece(piece_first, piece_end, right_to_left, sources[piece_first]);
    }

    void _place_piece(size_t first, size_t end, bool right_to_left, const Source& source) {
        const std::u32string& text = _layout.characters;
        // The direct way is for the main font alone: a piece from a fallback face is shaped even
        // if its characters are simple.
        if (source.kind == Source::FACE && source.face == _fonts.face.get() &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first),
                        text.begin() + static_cast<std::ptrdiff_t>(end), is_simple_code_point)) {
            // Text the main font draws as it is, glyph by glyph from its character map, as
            // when the whole text is such text: Latin looks the same in every title.
            _use_face(source.face);
            for (size_t k = 0; k < end - first; ++k) {
                // Right to left walks backwards: for the piece [4,7) it visits 6, 5, 4, so glyphs
                // are still added in drawing order from the left.
                const size_t i = right_to_left ? end - 1 - k : first + k;
                const char32_t c =
                    right_to_left
                        ? static_cast<char32_t>(u_charMirror(static_cast<UChar32>(text[i])))
                        : text[i];
                // If the font lacks the mirrored form, the character's own glyph is drawn. Either
                // way the text range below names the character as it was written.
                const FontFace::Glyph glyph =
                    source.face->has_glyph(c) ? source.face->glyph(c) : source.face->glyph(text[i]);
                PlacedGlyph placed;
                placed.face = source.face;
                placed.index = glyph.index;
                placed.advance = glyph.advance;
                placed.right_to_left = right_to_left;
                placed.text_begin = static_cast<std::uint32_t>(i);
                placed.text_end = static_cast<std::uint32_t>(i + 1);
                _layout.glyphs.push_back(placed);
            }
            return;
        }
        if (source.kind == Source::FACE) {
            _use_face(source.face);
            _shaped.clear();
            // The clusters in the result are used as indices into the whole text, hence the
            // subtraction of first wherever character_taken is read.
            source.face->shape(text, first, end - first, right_to_left, _shaped);
            // A cluster's characters reach up to the next cluster that starts after it.
            std::vector<std::uint32_t> starts;
            for (const FontFace::ShapedGlyph& g : _shaped)
                starts.push_back(g.cluster);
            // Sorted because glyphs need not come in text order, as in right-to-left text.
            // Clusters 7, 5, 5 with end 9 give the starts 5 and 7, so slot 0 covers characters
            // [5,7) and slot 1 covers [7,9).
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            // The search finds an exact match, since each cluster asked for was put into starts
            // before.
            const auto slot_of = [&starts](std::uint32_t cluster) {
                return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), cluster) -
                                           starts.begin());
            };
            std::vector<unsigned> glyph_counts(starts.size(), 0);
            for (const FontFace::ShapedGlyph& g : _shaped)
                ++glyph_counts[slot_of(g.cluster)];
            // Per cluster: its first glyph placed, and whether any of its glyphs took text.
            std::vector<size_t> first_placed(starts.size(), SIZE_MAX);
            std::vector<bool> given(starts.size(), false);
            std::vector<bool> character_taken(end - first, false);
            for (const FontFace::ShapedGlyph& g : _shaped) {
                const size_t slot = slot_of(g.cluster);
                const std::uint32_t cluster_end =
                    slot + 1 < starts.size() ? starts[slot + 1] : static_cast<std::uint32_t>(end);
                const bool first_of_cluster = first_placed[slot] == SIZE_MAX;
                // An index and not a pointer, because _layout.glyphs can move as it grows. It
                // stays right because each shaped glyph adds exactly one placed glyph, placeholder
                // or not.
                if (first_of_cluster)
                    first_placed[slot] = _layout.glyphs.size();
                if (g.index == 0) {
                    // Glyph 0 is the font's sign for a missing glyph. The placeholder takes the
                    // cluster's text only if no earlier glyph of the cluster has been given any.
                    _place_placeholder(g.cluster, cluster_end, !given[slot], right_to_left);
                    given[slot] = true;
                } else {
                    PlacedGlyph placed;
                    placed.face = source.face;
                    placed.index = g.index;
                    placed.advance = g.advance;
                    placed.x_offset = g.x_offset;
                    placed.y_offset = g.y_offset;
                    placed.right_to_left = right_to_left;
                    if (glyph_counts[slot] == 1) {
                        // One glyph for the cluster (a ligature too): it stands for all of it.
                        placed.text_begin = g.cluster;
                        placed.text_end = cluster_end;
                        given[slot] = true;
                    } else {
                        // Several glyphs, perhaps reordered (a vowel sign drawn before its
                        // consonant): each glyph that is a character's own stands for it.
                        for (std::uint32_t i = g.cluster; i < cluster_end; ++i) {
                            // The face's plain character map decides which character a glyph
                            // belongs to, and character_taken keeps one character from being
                            // claimed by two equal glyphs. A glyph that matches no character gets
                            // no range here.
                            if (!character_taken[i - first] &&
                                source.face->glyph(text[i]).index == g.index) {
                                character_taken[i - first] = true;
                                placed.text_begin = i;
                                placed.text_end = i + 1;
                                given[slot] = true;
                                break;
                            }
                        }
                    }
                    _layout.glyphs.push_back(placed);
                }
                PlacedGlyph& opening = _layout.glyphs[first_placed[slot]];
                // If characters 5 and 6 are drawn as the glyph of 6 and then the glyph of 5, the
                // two carry [6,7) and [5,6), while the first also records 2 glyphs for the span
                // [5,7).
                if (first_of_cluster && glyph_counts[slot] > 1 && !right_to_left) {
                    // Left to right, extraction reads glyphs in drawing order: the cluster's
                    // characters in their own order are given for the whole span as well.
                    opening.actual_glyphs = static_cast<std::uint16_t>(
                        std::min<unsigned>(glyph_counts[slot], UINT16_MAX));
                    opening.actual_begin = g.cluster;
                    opening.actual_end = cluster_end;
                }
            }
            // A cluster none of whose glyphs is a character's own: its first glyph stands for it.
            for (size_t slot = 0; slot < starts.size(); ++slot) {
                if (given[slot] || first_placed[slot] == SIZE_MAX)
                    continue;
                // Without this, the characters of a cluster drawn only with substituted glyphs
                // would belong to no glyph.
                PlacedGlyph& opening = _layout.glyphs[first_placed[slot]];
                opening.text_begin = starts[slot];
                opening.text_end =
                    slot + 1 < starts.size() ? starts[slot + 1] : static_cast<std::uint32_t>(end);
            }
            return;
        }
        for (size_t k = 0; k < end - first; ++k) {
            const size_t i = right_to_left ? end - 1 - k : first + k;
            // One placeholder for each character, so that each keeps its own place in the text.
            if (source.kind == Source::PLACEHOLDER) {
                _place_placeholder(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1),
                                   true, right_to_left);
                continue;
            }
            // A standard font has no shaping: mirror brackets in right-to-left text here.
            char32_t c = text[i];
            if (right_to_left)
                c = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c)));
            PlacedGlyph placed;
            // The index is the WinAnsi code itself here and no face is set, which is how width()
            // knows to count in 1/1000 em.
            placed.index = win_ansi_code(c);
            placed.advance = (*_fonts.standard_widths)[placed.index];
            placed.text_begin = static_cast<std::uint32_t>(i);
            placed.text_end = static_cast<std::uint32_t>(i + 1);
            _layout.glyphs.push_back(placed);
        }
    }

    // The replacement character from the main font (or a fallback face), else a question mark:
    // a visible mark where no font has the character.
    void _place_placeholder(std::uint32_t text_begin, std::uint32_t text_end, bool with_text,
                            bool right_to_left) {
        PlacedGlyph placed;
        placed.right_to_left = right_to_left;
        if (_fonts.face) {
            const FontFace* face = _fonts.face.get();
            char32_t shown = REPLACEMENT_CHARACTER;
            if (!face->has_glyph(shown)) {
                const FontFace* other =
                    _fonts.fallbacks ? _fonts.fallbacks->face_for(shown) : nullptr;
                if (other)
                    face = other;
                else
                    shown = '?';
            }
            _use_face(face);
            placed.face = face;
            placed.index = face->glyph(shown).index;
            placed.advance = face->glyph(shown).advance;
            // Keeps the character that is really drawn, since the text range names the one that
            // could not be.
            placed.placeholder = shown;
        } else {
            placed.index = '?';
            // Without a main face standard_widths is read here and for standard text, so the
            // caller must have set it.
            placed.advance = (*_fonts.standard_widths)['?'];
            placed.placeholder = '?';
        }
        // Without text the glyph is only drawn, because an earlier glyph of its cluster already
        // carries characters.
        if (with_text) {
            placed.text_begin = text_begin;
            placed.text_end = text_end;
        }
        _layout.glyphs.push_back(placed);
    }

    // Glyphs hold plain face pointers, so the layout keeps an owning pointer to the faces it draws
    // from; otherwise they could dangle once the caller's fonts are gone. Each face is kept once,
    // in order of first use.
    void _use_face(const FontFace* face) {
        for (const auto& kept : _layout.faces) {
            if (kept.get() == face)
                return;
        }
        if (_fonts.face.get() == face)
            _layout.faces.push_back(_fonts.face);
        else if (_fonts.fallbacks)
            _layout.faces.push_back(_fonts.fallbacks->shared(face));
    }

    const FontSet& _fonts;
    TextLayout& _layout;
    // Kept between pieces so that its storage is reused; it is cleared before each shaping.
    std::vector<FontFace::ShapedGlyph> _shaped;
};

}  // namespace

// Each glyph is scaled by its own face's units, since one layout can mix faces: an advance of 1024
// in a face of 2048 units and one of 500 in a standard font both add 6 at size 12. Offsets move a
// glyph but do not count towards the width.
double TextLayout::width(double size) const {
    double total = 0;
    for (const PlacedGlyph& glyph : glyphs) {
        const double units_per_em = glyph.face ? glyph.face->metrics().units_per_em : 1000.0;
        total += glyph.advance / units_per_em * size;
    }
    return total;
}

// True for a character that can be drawn with its own glyph from the character map, without
// shaping or reordering. The ranges are tested in rising order, so a test can rely on the ones
// before it, and a character in none of them counts as simple.
bool is_simple_code_point(char32_t c) {
    if (c < 0x0590)
        return true;
    // Reached only from 0x0590 up, so this block is refused apart from Georgian: U+05D0 gives
    // false and U+10D0 gives true.
    if (c < 0x1200)  // Hebrew, Arabic, the Indic scripts, Thai, Lao, Tibetan, Myanmar, Jamo
        return c >= 0x10A0 && c < 0x1100;  // Georgian
    if (c >= 0x1700 && c < 0x1CFF)         // Khmer, Mongolian, Balinese, Javanese, ...
        return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069)) {
        return false;  // joiners and direction marks
    }
    if (c >= 0xA800 && c < 0xAC00)
        return c >= 0xA960 && c <= 0xA97F;  // Hangul Jamo Extended-A is drawn as it is
    if (c >= 0xD7B0 && c < 0xD800)
        return false;
    // The exception lets through the vertical and small punctuation forms that lie between the
    // variation selectors and the second block of Arabic forms.
    if (c >= 0xFB1D && c < 0xFF00)  // Hebrew and Arabic forms, variation selectors
        return c >= 0xFE10 && c < 0xFE70;
    if (c >= 0x10000)  // emoji and historic scripts; the ideographs are drawn as they are
        return c >= 0x20000 && c < 0x40000;
    return true;
}

// Adds up advances in font units in one pass. False means that a character needs shaping or is
// missing from this face, and total then holds a partial sum that must not be used. An empty text
// gives true and 0.
bool simple_text_advance(const FontFace& face, std::string_view utf8, std::uint64_t& total) {
    total = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        const char32_t c = byte < 0x80 ? (++pos, byte) : next_code_point(utf8, pos);
        // The first comparison only spares the call for Latin and similar text;
        // is_simple_code_point would accept those characters too.
        if (c >= 0x0590 && !is_simple_code_point(c))
            return false;
        const FontFace::Glyph glyph = face.glyph(c);
        if (glyph.index == 0)
            return false;
        total += glyph.advance;
    }
    return true;
}

// Gives up at the first character outside WinAnsi, because that one may come from a fallback face
// with other widths. This also keeps right-to-left scripts out, so drawing order plays no part in
// the sum.
bool simple_standard_advance(std::string_view utf8, const std::array<std::uint16_t, 256>& widths,
                             std::uint32_t& total) {
    total = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            // Control characters are drawn as '?', as they always were.
            total += widths[byte >= 0x20 && byte < 0x7F ? byte : '?'];
            ++pos;
            continue;
        }
        const char32_t c = next_code_point(utf8, pos);
        // Has to be asked before the width is added, since win_ansi_code alone would quietly count
        // a '?' in place of the character.
        if (!standard_has(c))
            return false;
        total += widths[win_ansi_code(c)];
    }
    return true;
}

TextLayout layout_text(std::string_view utf8, const FontSet& fonts) {
    TextLayout layout;
    layout.characters = utf8_to_code_points(utf8);
    // The Layouter holds references to fonts and to this local layout, so it must not outlive the
    // call.
    Layouter(fonts, layout).run();
    return layout;
}

}  // namespace orvela
