#include "core/pdf/pdf_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/content_buffer.h"
#include "core/pdf/flate_compressor.h"
#include "core/pdf/font_face.h"
#include "core/pdf/pdf_file_writer.h"
#include "core/pdf/pdf_syntax.h"
#include "core/pdf/shape_paths.h"
#include "core/pdf/standard_font_metrics.h"
#include "core/pdf/text_layout.h"
#include "core/utils/atomic_file.h"
#include "core/utils/fonts.h"
#include "core/utils/serial_worker.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

// Distance of the Bezier control points from the ends of a quarter circle, per unit radius.
constexpr double KAPPA = 0.5522847498307936;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

void append_number(ContentBuffer& out, double value) {
    out.commit(format_pdf_number(out.room(PDF_NUMBER_SIZE), value));
}

// "x y " with the numbers in short form.
void append_point(ContentBuffer& out, double x, double y) {
    append_number(out, x);
    out.push_back(' ');
    append_number(out, y);
    out.push_back(' ');
}

template <typename Out>
void append_hex4(Out& out, unsigned value) {
    out.push_back(HEX_DIGITS[(value >> 12) & 0xF]);
    out.push_back(HEX_DIGITS[(value >> 8) & 0xF]);
    out.push_back(HEX_DIGITS[(value >> 4) & 0xF]);
    out.push_back(HEX_DIGITS[value & 0xF]);
}

// A character as UTF-16BE hex digits: one unit in the BMP, a surrogate pair beyond it.
template <typename Out>
void append_utf16_hex(Out& out, char32_t code_point) {
    if (code_point < 0x10000) {
        append_hex4(out, code_point);
    } else {
        const char32_t offset = code_point - 0x10000;
        append_hex4(out, 0xD800 + (offset >> 10));
        append_hex4(out, 0xDC00 + (offset & 0x3FF));
    }
}

void append_color(ContentBuffer& out, const Color& color, bool stroke) {
    if (color.r == color.g && color.g == color.b) {
        append_number(out, color.r / 255.0);
        out.append(stroke ? " G\n" : " g\n");
        return;
    }
    append_number(out, color.r / 255.0);
    out.push_back(' ');
    append_number(out, color.g / 255.0);
    out.push_back(' ');
    append_number(out, color.b / 255.0);
    out.append(stroke ? " RG\n" : " rg\n");
}

const char* paint_operator(bool stroke, bool fill) {
    if (stroke && fill)
        return "B\n";
    if (fill)
        return "f\n";
    if (stroke)
        return "S\n";
    return "n\n";
}

// Curved shapes are drawn in coordinates relative to a corner or centre, moved into place by a
// translation: shapes of one size then have the same path text on every page, which makes the
// content streams shorter and lets them compress better and faster.
void begin_translated(ContentBuffer& out, double x, double y) {
    out.append("q 1 0 0 1 ");
    append_point(out, x, y);
    out.append("cm ");
}

void end_translated(ContentBuffer& out, bool stroke, bool fill) {
    out.append(paint_operator(stroke, fill), 1);
    out.append(" Q\n");
}

// One glyph drawn with an embedded font: its code in the content streams, its index in the
// font file, and the first characters it was drawn for (for text extraction; several for a
// ligature, none while it was only drawn as a later glyph of a cluster).
struct UsedGlyph {
    std::uint16_t code;
    std::uint16_t index;
    std::u32string text;
    bool operator<(const UsedGlyph& other) const { return code < other.code; }
};

// glyph_used values: not drawn yet, drawn with its characters known, drawn without them.
constexpr std::uint8_t GLYPH_UNUSED = 0;
constexpr std::uint8_t GLYPH_WITH_TEXT = 1;
constexpr std::uint8_t GLYPH_WITHOUT_TEXT = 2;

// A font as the pages use it. Embedded fonts collect the glyphs drawn so far; their subsets
// are made when the document is written.
struct PdfFont {
    std::string name;                      // registered name
    std::string resource;                  // resource name in the pages, without the slash
    std::shared_ptr<const FontFace> face;  // nullptr for the standard fonts
    bool used = false;
    std::vector<std::uint8_t> glyph_used;  // by glyph index, for embedded fonts
    std::vector<UsedGlyph> glyphs;
};

struct Link {
    double x1, y1, x2, y2;
    std::string destination;
};

// Six capital letters naming a subset; the same glyphs give the same tag.
std::string subset_tag(const std::vector<std::uint16_t>& codes, const std::string& font_name) {
    std::uint64_t hash = 1469598103934665603ULL;
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ULL;
    };
    for (const char c : font_name)
        mix(static_cast<unsigned char>(c));
    for (const std::uint16_t code : codes)
        mix(code);
    std::string tag(6, 'A');
    for (char& letter : tag) {
        letter = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

std::string to_unicode_cmap(const std::vector<UsedGlyph>& glyphs) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    constexpr size_t BLOCK = 100;  // entries allowed in one bfchar section
    for (size_t start = 0; start < glyphs.size(); start += BLOCK) {
        const size_t end = std::min(glyphs.size(), start + BLOCK);
        cmap += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            cmap.push_back('<');
            append_hex4(cmap, glyphs[i].code);
            cmap.append("> <");
            for (const char32_t c : glyphs[i].text)
                append_utf16_hex(cmap, c);
            cmap.append(">\n");
        }
        cmap += "endbfchar\n";
    }
    cmap +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return cmap;
}

// A stream object with `entries` besides its filter, its data already compressed; returns its
// number.
int write_flate_stream(PdfFileWriter& writer, std::string_view compressed,
                       const std::string& entries = {}) {
    const int number = writer.new_object();
    writer.write_stream(number, entries + "/Filter/FlateDecode", compressed);
    return number;
}

// A dictionary object; returns its number.
int write_dictionary(PdfFileWriter& writer, const std::string& entries) {
    const int number = writer.new_object();
    writer.write_object(number, "<<" + entries + ">>");
    return number;
}

std::string standard_font_dictionary(const PdfFont& font) {
    std::string entries = "/Type/Font/Subtype/Type1/BaseFont";
    append_pdf_name(entries, font.name);
    entries.append("/Encoding/WinAnsiEncoding");
    return entries;
}

// An embedded font made ready to be written: its subset and maps compressed, its dictionaries
// complete but for the numbers of the objects they refer to, which are given when written.
struct PreparedFont {
    bool true_type = false;
    std::string font_file;  // compressed
    std::string font_file_entries;
    std::string cid_to_gid;       // compressed; TrueType only
    std::string descriptor;       // up to the font file's number
    std::string cid_font_head;    // up to the descriptor's number
    std::string cid_font_widths;  // from /W on
    std::string type0_head;       // up to the CID font's number
    std::string to_unicode;       // compressed
};

// A Type0 font over a CIDFontType0C subset: Identity-H two-byte codes (the CIDs), widths per
// code and a ToUnicode map so text can be searched and copied. This is the slow part (subsetting
// and compressing), done while the last pages are still being written.
PreparedFont prepare_embedded_font(FlateCompressor& flate, PdfFont& font) {
    const FontFace& face = *font.face;
    const FontFace::Metrics& metrics = face.metrics();
    std::sort(font.glyphs.begin(), font.glyphs.end());
    std::vector<std::uint16_t> codes;
    std::vector<std::uint16_t> indices;
    std::vector<char32_t> characters;
    for (const UsedGlyph& glyph : font.glyphs) {
        codes.push_back(glyph.code);
        indices.push_back(glyph.index);
        characters.push_back(glyph.text.size() == 1 ? glyph.text.front() : 0);
    }

    const std::string base_font =
        subset_tag(codes, metrics.postscript_name) + "+" + metrics.postscript_name;
    const double scale = 1000.0 / metrics.units_per_em;

    PreparedFont prepared;
    prepared.true_type = face.true_type();
    if (face.true_type()) {
        // TrueType outlines: the codes are the original glyph indices, which the subset
        // renumbers; /CIDToGIDMap gives the new index of each code.
        const FontFace::TrueTypeSubset subset = face.subset_true_type(indices);
        prepared.font_file = flate.compress(subset.font_file);
        prepared.font_file_entries = "/Length1 " + std::to_string(subset.font_file.size());
        const size_t code_count = codes.empty() ? 1 : codes.back() + 1u;
        std::string map(code_count * 2, '\0');
        for (const auto& [old_index, new_index] : subset.new_index_by_old) {
            map[2 * old_index] = static_cast<char>(new_index >> 8);
            map[2 * old_index + 1] = static_cast<char>(new_index & 0xFF);
        }
        prepared.cid_to_gid = flate.compress(map);
    } else {
        prepared.font_file = flate.compress(face.subset_cff(indices, characters));
        prepared.font_file_entries = "/Subtype/CIDFontType0C";
    }

    std::string& descriptor = prepared.descriptor;
    descriptor = "/Type/FontDescriptor/FontName";
    append_pdf_name(descriptor, base_font);
    descriptor.append("/Flags 4/FontBBox[");
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            descriptor.push_back(' ');
        append_pdf_number(descriptor, std::round(metrics.bbox[i] * scale));
    }
    descriptor.append("]/ItalicAngle 0/Ascent ");
    append_pdf_number(descriptor, std::round(metrics.ascent * scale));
    descriptor.append("/Descent ");
    append_pdf_number(descriptor, std::round(metrics.descent * scale));
    descriptor.append("/CapHeight ");
    append_pdf_number(descriptor, std::round(metrics.cap_height * scale));
    descriptor.append("/StemV 80");
    descriptor.append(face.true_type() ? "/FontFile2 " : "/FontFile3 ");

    std::string& cid_font = prepared.cid_font_head;
    cid_font = "/Type/Font/Subtype";
    cid_font.append(face.true_type() ? "/CIDFontType2" : "/CIDFontType0");
    cid_font.append("/BaseFont");
    append_pdf_name(cid_font, base_font);
    cid_font.append("/CIDSystemInfo<</Registry");
    append_pdf_string(cid_font, metrics.registry);
    cid_font.append("/Ordering");
    append_pdf_string(cid_font, metrics.ordering);
    cid_font.append("/Supplement ");
    cid_font.append(std::to_string(metrics.supplement));
    cid_font.append(">>/FontDescriptor ");

    // /W as runs of consecutive codes: c [w1 w2 ...].
    std::string& widths = prepared.cid_font_widths;
    widths = "/W[";
    for (size_t i = 0; i < codes.size();) {
        const size_t start = i;
        widths.append(std::to_string(codes[start]));
        widths.push_back('[');
        do {
            if (i > start)
                widths.push_back(' ');
            append_pdf_number(widths, face.advance(indices[i]) * scale);
            ++i;
        } while (i < codes.size() && codes[i] == codes[i - 1] + 1);
        widths.push_back(']');
    }
    widths.push_back(']');

    std::vector<UsedGlyph> mapped;
    for (const UsedGlyph& glyph : font.glyphs) {
        if (glyph.index != 0 && !glyph.text.empty())
            mapped.push_back(glyph);  // .notdef stands for any missing glyph
    }
    prepared.type0_head = "/Type/Font/Subtype/Type0/BaseFont";
    append_pdf_name(prepared.type0_head, base_font);
    prepared.type0_head.append("/Encoding/Identity-H/DescendantFonts[");
    prepared.to_unicode = flate.compress(to_unicode_cmap(mapped));
    return prepared;
}

// Writes a prepared font's objects; returns the number of its Type0 font.
int write_embedded_font(PdfFileWriter& writer, const PreparedFont& font) {
    const int font_file = write_flate_stream(writer, font.font_file, font.font_file_entries);
    const int cid_to_gid = font.true_type ? write_flate_stream(writer, font.cid_to_gid) : 0;

    std::string descriptor = font.descriptor;
    append_pdf_reference(descriptor, font_file);
    std::string cid_font = font.cid_font_head;
    append_pdf_reference(cid_font, write_dictionary(writer, descriptor));
    cid_font.append(font.cid_font_widths);
    if (font.true_type) {
        cid_font.append("/CIDToGIDMap ");
        append_pdf_reference(cid_font, cid_to_gid);
    }

    std::string type0 = font.type0_head;
    append_pdf_reference(type0, write_dictionary(writer, cid_font));
    type0.append("]/ToUnicode ");
    append_pdf_reference(type0, write_flate_stream(writer, font.to_unicode));
    return write_dictionary(writer, type0);
}

}  // namespace

// Objects whose numbers are fixed before the pages are made: the pages name the page tree and
// the shared resources, which are written last.
constexpr int CATALOG_OBJECT = 1;
constexpr int PAGE_TREE_OBJECT = 2;
constexpr int RESOURCES_OBJECT = 3;
constexpr int RESERVED_OBJECTS = 3;
// Pages waiting for the assembler from which the drawing thread compresses pages itself: beyond
// the batch the assembler is woken for.
constexpr size_t COMPRESS_HERE_BACKLOG = 2 * SerialWorker::WAKE_BATCH;

struct PdfCanvas::Impl {
    std::filesystem::path output_path;
    double page_width;
    double page_height;

    // Finished pages go to the file on the assembler thread: compressed, with their link
    // objects, while the next pages are drawn. The file is opened there with the first page
    // (a failure shows when the document is saved). Until `assembler.wait()` returns, only
    // that thread touches `file`, `writer`, `page_flate`, `page_numbers` and `page_text`.
    std::optional<AtomicFileWriter> file;
    std::optional<PdfFileWriter> writer;
    FlateCompressor page_flate{FlateEffort::fast};
    std::vector<int> page_numbers;
    // The entries every page shares, up to its /Contents.
    std::string page_head;
    std::string page_text;

    size_t page_count = 0;
    // The page being drawn: its content stream so far and its links.
    ContentBuffer content;
    std::vector<Link> links;
    bool page_has_marks = false;
    FlateCompressor flate;                                    // font files and maps
    FlateCompressor flate_here{FlateEffort::fast};            // pages compressed on this thread
    std::map<std::string, size_t, std::less<>> destinations;  // name -> page index
    std::vector<PdfFont> fonts;

    // The font asked for by set_font (index into fonts, -1 for the initial Helvetica 12).
    int font = -1;
    double font_size = 12;
    // The state the current page's content stream has set so far.
    int page_font = -1;
    double page_font_size = 0;
    Color page_fill = colors::BLACK;
    Color page_stroke = colors::BLACK;
    double page_line_width = 1;
    std::string scratch;
    ShapePaths shape_paths;
    SerialWorker assembler;  // last: stopped before the members its tasks use go away

    Impl(std::filesystem::path path, double width, double height)
        : output_path(std::move(path)), page_width(width), page_height(height) {
        page_head = "<</Type/Page/Parent ";
        append_pdf_reference(page_head, PAGE_TREE_OBJECT);
        page_head.append("/MediaBox[0 0 ");
        append_exact_pdf_number(page_head, page_width);
        page_head.push_back(' ');
        append_exact_pdf_number(page_head, page_height);
        page_head.append("]/Resources ");
        append_pdf_reference(page_head, RESOURCES_OBJECT);
        page_head.append("/Contents ");
    }

    // The file and its writer, made on first use. The file is written under a temporary name
    // and renamed when the document is complete, so a failure leaves an earlier file whole.
    PdfFileWriter& open_writer() {
        if (!writer) {
            file.emplace(output_path);
            writer.emplace([this](std::string_view bytes) { file->write(bytes); },
                           RESERVED_OBJECTS);
        }
        return *writer;
    }

    // On the assembler thread: the page's content stream, link annotations and page object.
    // `page_content` as drawn, or already compressed when `compressed`.
    void add_page(const std::string& page_content, bool compressed,
                  const std::vector<Link>& page_links) {
        PdfFileWriter& out = open_writer();
        const int contents = out.new_object();
        out.write_stream(contents, "/Filter/FlateDecode",
                         compressed ? page_content : page_flate.compress(page_content));
        page_text = page_head;
        append_pdf_reference(page_text, contents);
        if (!page_links.empty()) {
            std::string link_text;
            page_text.append("/Annots[");
            for (size_t i = 0; i < page_links.size(); ++i) {
                const Link& link = page_links[i];
                link_text = "<</Subtype/Link/Rect[";
                append_pdf_number(link_text, link.x1);
                link_text.push_back(' ');
                append_pdf_number(link_text, link.y1);
                link_text.push_back(' ');
                append_pdf_number(link_text, link.x2);
                link_text.push_back(' ');
                append_pdf_number(link_text, link.y2);
                link_text.append("]/Border[0 0 0]/Dest");
                append_pdf_string(link_text, link.destination);
                link_text.append(">>");
                const int annotation = out.new_object();
                out.write_object(annotation, link_text);
                if (i > 0)
                    page_text.push_back(' ');
                append_pdf_reference(page_text, annotation);
            }
            page_text.push_back(']');
        }
        page_text.append(">>");
        const int page = out.new_object();
        out.write_object(page, page_text);
        page_numbers.push_back(page);
    }

    int font_index(std::string_view name) {
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i].name == name)
                return static_cast<int>(i);
        }
        PdfFont added;
        added.face = registered_font_face(name);
        // Names that are neither registered nor a standard font are drawn in Helvetica, as
        // they are measured.
        added.name =
            added.face || name == HELVETICA_BOLD ? std::string(name) : std::string(HELVETICA);
        if (added.name != name)
            return font_index(added.name);
        added.resource = "F" + std::to_string(fonts.size() + 1);
        if (added.face)
            added.glyph_used.assign(0x10000, 0);
        fonts.push_back(std::move(added));
        return static_cast<int>(fonts.size() - 1);
    }

    void mark() { page_has_marks = true; }

    void finish_page() {
        // Compressing is the slower half for pages with little on them: when the assembler falls
        // behind, this thread compresses the page itself, so that both finish about together.
        const bool compress_here = assembler.backlog() >= COMPRESS_HERE_BACKLOG;
        assembler.submit([this,
                          page_content = compress_here ? flate_here.compress(content.view())
                                                       : std::string(content.view()),
                          compress_here, page_links = std::exchange(links, {})] {
            add_page(page_content, compress_here, page_links);
        });
        content.clear();
        ++page_count;
        page_has_marks = false;
        font = -1;
        font_size = 12;
        page_font = -1;
        page_font_size = 0;
        page_fill = colors::BLACK;
        page_stroke = colors::BLACK;
        page_line_width = 1;
    }

    // The PdfFont of a fallback face, added on first use.
    int face_font_index(const std::shared_ptr<const FontFace>& face) {
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i].face == face)
                return static_cast<int>(i);
        }
        PdfFont added;
        added.face = face;
        added.name = face->metrics().postscript_name;
        added.resource = "F" + std::to_string(fonts.size() + 1);
        added.glyph_used.assign(0x10000, GLYPH_UNUSED);
        fonts.push_back(std::move(added));
        return static_cast<int>(fonts.size() - 1);
    }

    // Notes a glyph drawn with an embedded font, with the characters it stands for.
    static void use_glyph(PdfFont& pdf_font, std::uint16_t index, std::u32string_view text) {
        constexpr size_t LONGEST_TEXT = 32;  // a cluster's characters kept for copying out
        std::uint8_t& state = pdf_font.glyph_used[index];
        if (state == GLYPH_WITH_TEXT || (state == GLYPH_WITHOUT_TEXT && text.empty()))
            return;
        if (state == GLYPH_WITHOUT_TEXT) {
            for (UsedGlyph& used : pdf_font.glyphs) {
                if (used.index == index)
                    used.text = text.substr(0, LONGEST_TEXT);
            }
        } else {
            pdf_font.glyphs.push_back(UsedGlyph{pdf_font.face->code(index), index,
                                                std::u32string(text.substr(0, LONGEST_TEXT))});
        }
        state = text.empty() ? GLYPH_WITHOUT_TEXT : GLYPH_WITH_TEXT;
    }

    // Text the font draws one glyph per character, left to right. False, with part of the text
    // possibly written, when a character needs shaping, reordering or another font.
    bool append_simple_text(PdfFont& pdf_font, std::string_view text) {
        ContentBuffer& out = content;
        if (pdf_font.face) {
            const FontFace& face = *pdf_font.face;
            out.push_back('<');
            for (size_t pos = 0; pos < text.size();) {
                const char32_t code_point = next_code_point(text, pos);
                if (code_point >= 0x0590 && !is_simple_code_point(code_point))
                    return false;
                const std::uint16_t index = face.glyph(code_point).index;
                if (index == 0)
                    return false;
                if (pdf_font.glyph_used[index] != GLYPH_WITH_TEXT)
                    use_glyph(pdf_font, index, std::u32string_view(&code_point, 1));
                append_hex4(out, face.code(index));
            }
            out.push_back('>');
            return true;
        }
        scratch.clear();
        for (size_t pos = 0; pos < text.size();) {
            const unsigned char byte = static_cast<unsigned char>(text[pos]);
            if (byte < 0x80) {
                scratch.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
                ++pos;
                continue;
            }
            const char32_t code_point = next_code_point(text, pos);
            const unsigned char code = win_ansi_code(code_point);
            if (code == '?' && code_point != '?')
                return false;
            scratch.push_back(static_cast<char>(code));
        }
        append_standard_string(scratch);
        return true;
    }

    void append_standard_string(std::string_view codes) {
        ContentBuffer& out = content;
        out.push_back('(');
        for (const char c : codes) {
            if (c == '(' || c == ')' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        out.push_back(')');
    }

    void select_font(int index) {
        if (page_font == index && page_font_size == font_size)
            return;
        content.push_back('/');
        content.append(fonts[static_cast<size_t>(index)].resource);
        content.push_back(' ');
        append_number(content, font_size);
        content.append(" Tf ");
        page_font = index;
        page_font_size = font_size;
    }

    // Laid-out text from (x, y): one TJ per run of glyphs of one font, with the shaped
    // advances and offsets as adjustments against the widths the font declares.
    void append_layout(double x, double y, const TextLayout& layout) {
        ContentBuffer& out = content;
        const int primary = font;
        out.append("BT ");
        append_point(out, x, y);
        out.append("Td ");
        bool in_array = false;
        bool in_hex = false;
        double pending = 0;  // adjustment owed before the next glyph, 1/1000 em
        const auto close_hex = [&] {
            if (in_hex)
                out.push_back('>');
            in_hex = false;
        };
        const auto close_array = [&] {
            close_hex();
            if (in_array)
                out.append("] TJ ");
            in_array = false;
        };
        const auto adjust = [&](double amount) {
            if (std::abs(amount) < 0.0005)
                return;
            close_hex();
            if (!in_array) {
                out.push_back('[');
                in_array = true;
            }
            append_number(out, amount);
            out.push_back(' ');
        };
        int current = -1;
        unsigned span_left = 0;  // glyphs still to draw in the open /ActualText span
        for (const PlacedGlyph& glyph : layout.glyphs) {
            if (glyph.actual_glyphs > 0 && span_left == 0) {
                close_array();
                out.append("/Span <</ActualText <FEFF");
                for (std::uint32_t i = glyph.actual_begin; i < glyph.actual_end; ++i)
                    append_utf16_hex(out, layout.characters[i]);
                out.append(">>> BDC ");
                span_left = glyph.actual_glyphs;
            }
            int index = primary;
            if (glyph.face && glyph.face != fonts[static_cast<size_t>(primary)].face.get()) {
                for (const auto& face : layout.faces) {
                    if (face.get() == glyph.face)
                        index = face_font_index(face);
                }
            }
            PdfFont& pdf_font = fonts[static_cast<size_t>(index)];
            pdf_font.used = true;
            if (index != current) {
                close_array();
                select_font(index);
                current = index;
            }
            const double per_mille = glyph.face ? 1000.0 / glyph.face->metrics().units_per_em : 1;
            const double declared =
                glyph.face ? glyph.face->advance(glyph.index) * per_mille : glyph.advance;
            const bool raised = glyph.y_offset != 0;
            if (raised) {
                close_array();
                append_number(out, glyph.y_offset * per_mille / 1000.0 * font_size);
                out.append(" Ts ");
            }
            adjust(pending - glyph.x_offset * per_mille);
            if (!in_array) {
                out.push_back('[');
                in_array = true;
            }
            if (glyph.face) {
                if (!in_hex)
                    out.push_back('<');
                in_hex = true;
                append_hex4(out, glyph.face->code(glyph.index));
                std::u32string text =
                    glyph.placeholder != 0
                        ? std::u32string(1, glyph.placeholder)
                        : layout.characters.substr(glyph.text_begin,
                                                   glyph.text_end - glyph.text_begin);
                // Extraction reads right-to-left text glyph by glyph in visual order and then
                // reverses it: a ligature's characters are given in visual order too.
                if (glyph.right_to_left)
                    std::reverse(text.begin(), text.end());
                use_glyph(pdf_font, glyph.index, text);
            } else {
                close_hex();
                const char code = static_cast<char>(glyph.index);
                append_standard_string(std::string_view(&code, 1));
            }
            pending = declared - glyph.advance * per_mille + glyph.x_offset * per_mille;
            if (raised) {
                close_array();
                out.append("0 Ts ");
            }
            if (span_left > 0 && --span_left == 0) {
                close_array();
                out.append("EMC ");
            }
        }
        close_array();
        if (span_left > 0)
            out.append("EMC ");
        out.append("ET\n");
    }

    void write_document();
};

PdfCanvas::PdfCanvas(std::filesystem::path output_path, double page_width, double page_height)
    : _impl(std::make_unique<Impl>(std::move(output_path), page_width, page_height)) {}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::set_font(std::string_view name, double size) {
    Impl& s = *_impl;
    if (s.font < 0 || s.fonts[static_cast<size_t>(s.font)].name != name)
        s.font = s.font_index(name);
    s.font_size = size;
}

void PdfCanvas::draw_string(double x, double y, std::string_view text) {
    Impl& s = *_impl;
    if (s.font < 0)
        s.font = s.font_index(HELVETICA);
    PdfFont& font = s.fonts[static_cast<size_t>(s.font)];
    ContentBuffer& out = s.content;
    const size_t start = out.size();
    const int page_font = s.page_font;
    const double page_font_size = s.page_font_size;
    if (s.page_font != s.font || s.page_font_size != s.font_size) {
        out.push_back('/');
        out.append(font.resource);
        out.push_back(' ');
        append_number(out, s.font_size);
        out.append(" Tf\n");
        s.page_font = s.font;
        s.page_font_size = s.font_size;
    }
    font.used = true;
    out.append("BT ");
    append_point(out, x, y);
    out.append("Td ");
    if (s.append_simple_text(font, text)) {
        out.append(" Tj ET\n");
    } else {
        // Shaped, reordered or partly in other fonts: written again from the start.
        out.truncate(start);
        s.page_font = page_font;
        s.page_font_size = page_font_size;
        s.append_layout(x, y, layout_text(text, registered_font_set(font.name)));
    }
    s.mark();
}

void PdfCanvas::set_fill_color(const Color& color) {
    Impl& s = *_impl;
    if (color == s.page_fill)
        return;
    append_color(s.content, color, false);
    s.page_fill = color;
}

void PdfCanvas::set_stroke_color(const Color& color) {
    Impl& s = *_impl;
    if (color == s.page_stroke)
        return;
    append_color(s.content, color, true);
    s.page_stroke = color;
}

void PdfCanvas::set_line_width(double width) {
    Impl& s = *_impl;
    if (width == s.page_line_width)
        return;
    append_number(s.content, width);
    s.content.append(" w\n");
    s.page_line_width = width;
}

void PdfCanvas::line(double x1, double y1, double x2, double y2) {
    ContentBuffer& out = _impl->content;
    append_point(out, x1, y1);
    out.append("m ");
    append_point(out, x2, y2);
    out.append("l S\n");
    _impl->mark();
}

void PdfCanvas::circle(double cx, double cy, double radius, bool stroke, bool fill) {
    ContentBuffer& out = _impl->content;
    const double r = radius;
    const double k = r * KAPPA;
    const auto point = [&out](double px, double py) { append_point(out, px, py); };
    begin_translated(out, cx, cy);
    ShapePaths& paths = _impl->shape_paths;
    if (const std::string* path = paths.find(ShapePaths::Kind::circle, 0, 0, r)) {
        out.append(*path);
        end_translated(out, stroke, fill);
        _impl->mark();
        return;
    }
    const size_t path_start = out.size();
    point(r, 0);
    out.append("m ");
    point(r, k), point(k, r), point(0, r);
    out.append("c ");
    point(-k, r), point(-r, k), point(-r, 0);
    out.append("c ");
    point(-r, -k), point(-k, -r), point(0, -r);
    out.append("c ");
    point(k, -r), point(r, -k), point(r, 0);
    out.append("c h ");
    paths.remember(ShapePaths::Kind::circle, 0, 0, r, out.view().substr(path_start));
    end_translated(out, stroke, fill);
    _impl->mark();
}

void PdfCanvas::rect(double x, double y, double width, double height, bool stroke, bool fill) {
    ContentBuffer& out = _impl->content;
    append_point(out, x, y);
    append_point(out, width, height);
    out.append("re ");
    out.append(paint_operator(stroke, fill));
    _impl->mark();
}

void PdfCanvas::round_rect(double x, double y, double width, double height, double radius,
                           bool stroke, bool fill) {
    if (width < 0)
        x += width, width = -width;
    if (height < 0)
        y += height, height = -height;
    const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (r == 0) {
        rect(x, y, width, height, stroke, fill);
        return;
    }
    ContentBuffer& out = _impl->content;
    const double k = r * KAPPA;
    const auto point = [&out](double px, double py) { append_point(out, px, py); };
    begin_translated(out, x, y);
    ShapePaths& paths = _impl->shape_paths;
    if (const std::string* path = paths.find(ShapePaths::Kind::round_rect, width, height, r)) {
        out.append(*path);
        end_translated(out, stroke, fill);
        _impl->mark();
        return;
    }
    const size_t path_start = out.size();
    point(r, 0);
    out.append("m ");
    point(width - r, 0);
    out.append("l ");
    point(width - r + k, 0), point(width, r - k), point(width, r);
    out.append("c ");
    point(width, height - r);
    out.append("l ");
    point(width, height - r + k), point(width - r + k, height), point(width - r, height);
    out.append("c ");
    point(r, height);
    out.append("l ");
    point(r - k, height), point(0, height - r + k), point(0, height - r);
    out.append("c ");
    point(0, r);
    out.append("l ");
    point(0, r - k), point(r - k, 0), point(r, 0);
    out.append("c h ");
    paths.remember(ShapePaths::Kind::round_rect, width, height, r, out.view().substr(path_start));
    end_translated(out, stroke, fill);
    _impl->mark();
}

void PdfCanvas::bookmark_page(std::string_view name) {
    Impl& s = *_impl;
    const auto it = s.destinations.find(name);
    if (it == s.destinations.end()) {
        s.destinations.emplace(std::string(name), s.page_count);
    } else {
        it->second = s.page_count;
    }
    s.mark();
}

void PdfCanvas::link_rect(double x1, double y1, double x2, double y2,
                          std::string_view destination) {
    Impl& s = *_impl;
    s.links.push_back(Link{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                           std::string(destination)});
    s.mark();
}

void PdfCanvas::show_page() {
    _impl->finish_page();
}

void PdfCanvas::Impl::write_document() {
    // The embedded fonts are subset and compressed while the assembler finishes the last pages.
    std::vector<std::optional<PreparedFont>> prepared(fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i].used && fonts[i].face)
            prepared[i] = prepare_embedded_font(flate, fonts[i]);
    }
    assembler.wait();  // every page is in the file; the writer is this thread's again
    PdfFileWriter& out = open_writer();

    std::string resources = "<</Font<<";
    for (size_t i = 0; i < fonts.size(); ++i) {
        const PdfFont& font = fonts[i];
        if (!font.used)
            continue;
        const int number = prepared[i] ? write_embedded_font(out, *prepared[i])
                                       : write_dictionary(out, standard_font_dictionary(font));
        append_pdf_name(resources, font.resource);
        resources.push_back(' ');
        append_pdf_reference(resources, number);
    }
    resources.append(">>>>");
    out.write_object(RESOURCES_OBJECT, resources);

    std::string tree = "<</Type/Pages/Count ";
    tree.append(std::to_string(page_numbers.size()));
    tree.append("/Kids[");
    for (size_t i = 0; i < page_numbers.size(); ++i) {
        if (i > 0)
            tree.push_back(' ');
        append_pdf_reference(tree, page_numbers[i]);
    }
    tree.append("]>>");
    out.write_object(PAGE_TREE_OBJECT, tree);

    // Named destinations as one name-tree node; std::map keeps the keys in byte order.
    std::string catalog = "<</Type/Catalog/Pages ";
    append_pdf_reference(catalog, PAGE_TREE_OBJECT);
    catalog.append("/Names<</Dests<</Names[");
    for (const auto& [name, index] : destinations) {
        if (index >= page_numbers.size())
            continue;
        append_pdf_string(catalog, name);
        catalog.push_back('[');
        append_pdf_reference(catalog, page_numbers[index]);
        catalog.append("/Fit]");
    }
    catalog.append("]>>>>>>");
    out.write_object(CATALOG_OBJECT, catalog);
    out.finish(CATALOG_OBJECT);
}

void PdfCanvas::save() {
    Impl& s = *_impl;
    // A page that was begun but holds nothing is dropped; an empty document still gets a page.
    if (s.page_has_marks || s.page_count == 0)
        s.finish_page();
    try {
        s.write_document();
    } catch (const std::exception& error) {
        throw std::runtime_error("Cannot make the PDF " + s.output_path.string() + ": " +
                                 error.what());
    }
    s.file->commit();
}

}  // namespace orvela
