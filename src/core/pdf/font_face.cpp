/*
 * Opens an OpenType font through both FreeType and HarfBuzz and answers measuring, shaping and
 * embedding requests from it. load() checks the file and fills what stays fixed afterwards: the
 * advances, the metrics and the kind of outlines. Lookups by character or glyph are const but fill
 * zeroed tables of atomic entries as they go, so threads can share a face; the CID lookup in the
 * FreeType face also takes a mutex. For embedding, HarfBuzz cuts a subset: CFF must keep its codes
 * and is checked for that, TrueType is renumbered and returned with an index map.
 */
#include "core/pdf/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <stdexcept>

#include "core/utils/utf8.h"

namespace orvela {

namespace {

struct FtLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
// HarfBuzz objects are reference counted: this gives up one reference, and the blob lives on while
// a face made from it still holds another.
struct HbBlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct HbFaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct HbFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct HbSubsetInputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct HbBufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
struct HbSubsetPlanDeleter {
    void operator()(hb_subset_plan_t* plan) const { hb_subset_plan_destroy(plan); }
};

using FtLibraryPtr = std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceDeleter>;
using HbBlobPtr = std::unique_ptr<hb_blob_t, HbBlobDeleter>;
using HbFacePtr = std::unique_ptr<hb_face_t, HbFaceDeleter>;

// Tags are four characters long, so the name is padded with a space.
constexpr hb_tag_t CFF_TAG = HB_TAG('C', 'F', 'F', ' ');
constexpr FT_ULong GLYF_TAG = FT_MAKE_TAG('g', 'l', 'y', 'f');
// Tables a PDF viewer never reads from an embedded TrueType font: shaping happened already.
constexpr std::array<hb_tag_t, 9> TRUE_TYPE_DROPPED_TABLES = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
    HB_TAG('D', 'S', 'I', 'G'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x')};

FtLibraryPtr new_ft_library() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FreeType cannot start");
    return FtLibraryPtr(library);
}

// FT_Error_String gives null when FreeType was built without its message table; the number is then
// all there is to report.
std::string ft_error_text(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

}  // namespace

// The order of the members matters, as they are destroyed from last to first. The FreeType face
// must go before its library, which would otherwise free the face first and leave a dangling
// pointer to free again. The blob goes last, because FreeType reads the font from its memory
// without copying it.
struct FontFace::Handles {
    // The file is mapped once; FreeType and HarfBuzz both read from this blob.
    HbBlobPtr blob;
    FtLibraryPtr library;
    FtFacePtr face;
    HbFacePtr hb_face;
    std::unique_ptr<hb_font_t, HbFontDeleter> hb_font;  // HarfBuzz fonts answer from any thread
    std::mutex face_mutex;                              // FreeType faces are not thread-safe
};

FontFace::FontFace() : _handles(std::make_unique<Handles>()) {}
FontFace::~FontFace() = default;

// Builds the face completely before any other thread can see it, so nothing here needs the mutex
// or atomic access. A throw at any step releases what was opened so far through the owning
// pointers.
std::shared_ptr<const FontFace> FontFace::load(const std::filesystem::path& path) {
    std::error_code error;
    // With an error code passed in, a path that cannot be examined counts as not found instead of
    // throwing a filesystem_error.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Font file not found: " + path.string());
    }
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<FontFace> font(new FontFace());
    font->_path = path;
    Handles& h = *font->_handles;

    h.blob.reset(hb_blob_create_from_file_or_fail(path.c_str()));
    if (!h.blob)
        throw std::runtime_error("Cannot read font file " + path.string());
    unsigned length = 0;
    const char* data = hb_blob_get_data(h.blob.get(), &length);
    if (length == 0)
        throw std::runtime_error("Font file is empty: " + path.string());

    h.library = new_ft_library();
    FT_Face face = nullptr;
    // FreeType keeps pointing into `data`, so the blob has to outlive this face.
    if (const FT_Error e =
            FT_New_Memory_Face(h.library.get(), reinterpret_cast<const FT_Byte*>(data),
                               static_cast<FT_Long>(length), 0, &face)) {
        throw std::runtime_error("Cannot load font " + path.string() + ": " + ft_error_text(e));
    }
    h.face.reset(face);
    FT_Bool cid_keyed = 0;
    // FreeType reports an error here for formats that have no CIDs, such as TrueType, so an error
    // and a plain "no" lead to the same branch.
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) != 0 || !cid_keyed) {
        // Not CID-keyed: TrueType outlines (a 'glyf' table) can be embedded as they are.
        FT_ULong glyf_length = 0;
        // With no buffer and a length of 0, FT_Load_Sfnt_Table just reports the table's size. A
        // CFF font that is not CID-keyed has no 'glyf' table and is refused here.
        if (!FT_IS_SFNT(face) ||
            FT_Load_Sfnt_Table(face, GLYF_TAG, 0, nullptr, &glyf_length) != 0 || glyf_length == 0) {
            throw std::runtime_error("Font " + path.string() +
                                     " has neither CID-keyed CFF nor TrueType outlines");
        }
        font->_true_type = true;
    }
    // Characters are looked up through HarfBuzz, so the selected FreeType map is not read later;
    // the call serves to refuse fonts without a Unicode map.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        throw std::runtime_error("Font " + path.string() + " has no Unicode character map");
    }
    // Later code relies on these limits. At most 0x10000 glyphs means that the highest index,
    // 0xFFFF, fits 16 bits; at least one glyph means that _advances[0], the fallback for .notdef,
    // exists; and a nonzero em can be divided by when widths are scaled.
    if (face->num_glyphs <= 0 || face->num_glyphs > 0x10000 || face->units_per_EM == 0) {
        throw std::runtime_error("Font " + path.string() + " is damaged");
    }
    const auto glyph_count = static_cast<unsigned>(face->num_glyphs);

    // Character map and advances come from HarfBuzz's table readers, which answer a whole
    // batch at once; at the font's own scale the advances are exact font units.
    h.hb_face.reset(hb_face_create(h.blob.get(), 0));
    h.hb_font.reset(hb_font_create(h.hb_face.get()));
    hb_font_t* hb_font = h.hb_font.get();
    hb_font_set_scale(hb_font, static_cast<int>(face->units_per_EM),
                      static_cast<int>(face->units_per_EM));

    font->_advances.resize(glyph_count);
    constexpr unsigned BATCH = 1024;
    std::array<hb_codepoint_t, BATCH> glyphs{};
    std::array<hb_position_t, BATCH> advances{};
    for (unsigned first = 0; first < glyph_count; first += BATCH) {
        // The last batch may be short: 2,500 glyphs are read as 1024, 1024 and 452.
        const unsigned count = std::min(BATCH, glyph_count - first);
        for (unsigned i = 0; i < count; ++i)
            glyphs[i] = first + i;
        hb_font_get_glyph_h_advances(hb_font, count, glyphs.data(), sizeof(hb_codepoint_t),
                                     advances.data(), sizeof(hb_position_t));
        for (unsigned i = 0; i < count; ++i) {
            // Checked before narrowing: HarfBuzz positions are signed 32-bit values, and a width
            // outside 0 to 0xFFFF would wrap around in the 16-bit table.
            if (advances[i] < 0 || advances[i] > 0xFFFF) {
                throw std::runtime_error("Font " + path.string() + " has damaged widths");
            }
            font->_advances[first + i] = static_cast<std::uint16_t>(advances[i]);
        }
    }

    // The character map is read as characters are drawn or measured: a planner uses a few
    // hundred of the font's tens of thousands.
    font->_bmp.reset(static_cast<std::uint32_t*>(std::calloc(0x10000, sizeof(std::uint32_t))));
    // Having 0x10000 entries, the tables by glyph index can be indexed with any 16-bit value, even
    // one past the font's last glyph.
    font->_codes.reset(static_cast<std::uint32_t*>(std::calloc(0x10000, sizeof(std::uint32_t))));
    font->_inks.reset(static_cast<std::uint64_t*>(std::calloc(0x10000, sizeof(std::uint64_t))));
    if (!font->_bmp || !font->_codes || !font->_inks)
        throw std::bad_alloc();

    Metrics& m = font->_metrics;
    m.units_per_em = face->units_per_EM;
    m.ascent = face->ascender;
    m.descent = face->descender;
    // The ascender stands in for the capital height unless the OS/2 table gives one; that field
    // exists from version 2 of the table on.
    m.cap_height = face->ascender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version >= 2 && os2->sCapHeight > 0) {
        m.cap_height = os2->sCapHeight;
    }
    m.bbox = {static_cast<double>(face->bbox.xMin), static_cast<double>(face->bbox.yMin),
              static_cast<double>(face->bbox.xMax), static_cast<double>(face->bbox.yMax)};
    const char* postscript_name = FT_Get_Postscript_Name(face);
    m.postscript_name = postscript_name ? postscript_name : path.stem().string();
    const char* registry = nullptr;
    const char* ordering = nullptr;
    FT_Int supplement = 0;
    // This fails for fonts that are not CID-keyed, which then keep the defaults of Metrics: Adobe,
    // Identity, 0.
    if (FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement) == 0 &&
        registry && ordering) {
        m.registry = registry;
        m.ordering = ordering;
        m.supplement = supplement;
    }
    return font;
}

// Slow path of code(), for an entry that is still 0. The lock is needed because the lookup goes
// through the one FreeType face that all threads share. Two threads may both miss and come here
// for the same glyph; they store the same value, so the repeat does no harm.
std::uint16_t FontFace::_look_up_code(std::uint16_t glyph_index) const {
    std::lock_guard lock(_handles->face_mutex);
    FT_UInt cid = 0;
    if (_true_type) {
        cid = glyph_index < _advances.size() ? glyph_index : 0;  // the glyph index is the code
    } else if (glyph_index >= _advances.size() ||
               FT_Get_CID_From_Glyph_Index(_handles->face.get(), glyph_index, &cid) != 0 ||
               cid > 0xFFFF) {
        cid = 0;  // no CID: draw .notdef
    }
    // Stored plus one, so that CID 0 is kept as 1 and differs from an empty entry. Failed lookups
    // are cached as CID 0 too. Relaxed order is enough, since an entry stands alone and announces
    // no other data.
    std::atomic_ref(_codes[glyph_index]).store(cid + 1, std::memory_order_relaxed);
    return static_cast<std::uint16_t>(cid);
}

// Slow path of glyph(), without a lock because it asks HarfBuzz alone. Characters from U+10000 up
// have no cache entry and are looked up again each time.
FontFace::Glyph FontFace::_look_up_glyph(char32_t code_point) const {
    hb_codepoint_t index = 0;
    if (!hb_font_get_nominal_glyph(_handles->hb_font.get(), code_point, &index) ||
        index >= _advances.size()) {
        index = 0;  // not in the font: .notdef
    }
    // The index has been checked against _advances by now, which is why glyph() can use a cached
    // index there without a check of its own. A missing character is cached as 1, meaning .notdef.
    if (code_point < 0x10000)
        std::atomic_ref(_bmp[code_point]).store(index + 1, std::memory_order_relaxed);
    return Glyph{static_cast<std::uint16_t>(index), _advances[index]};
}

FontFace::Ink FontFace::ink(std::uint16_t glyph_index) const {
    // Each value is kept as 16 bits biased by 0x8000 and clamped so that it is never 0: a
    // looked-up entry is never 0, and 0 means not yet looked up.
    constexpr std::int32_t LIMIT = 0x7FFF;
    std::uint64_t packed = std::atomic_ref(_inks[glyph_index]).load(std::memory_order_relaxed);
    if (packed == 0) {
        hb_glyph_extents_t extents{};
        Ink ink;
        // An index outside the font, or a glyph HarfBuzz has no extents for, keeps the zero box.
        // It is still cached, since a zero edge is stored as 0x8000.
        if (glyph_index < _advances.size() &&
            hb_font_get_glyph_extents(_handles->hb_font.get(), glyph_index, &extents)) {
            // HarfBuzz gives the top edge and a downward (negative) height.
            ink = Ink{extents.x_bearing, extents.y_bearing + extents.height,
                      extents.x_bearing + extents.width, extents.y_bearing};
        }
        int slot = 0;
        // The first value takes the lowest 16 bits. A box of 50, -10, 450, 700 is stored as
        // 0x8032, 0x7FF6, 0x81C2 and 0x82BC, from low to high. The order must match the slots read
        // back below.
        for (const std::int32_t value : {ink.x_min, ink.y_min, ink.x_max, ink.y_max}) {
            const auto biased =
                static_cast<std::uint64_t>(std::clamp(value, -LIMIT, LIMIT) + 0x8000);
            packed |= biased << (16 * slot++);
        }
        std::atomic_ref(_inks[glyph_index]).store(packed, std::memory_order_relaxed);
    }
    const auto value = [packed](int slot) {
        return static_cast<std::int32_t>((packed >> (16 * slot)) & 0xFFFF) - 0x8000;
    };
    return Ink{value(0), value(1), value(2), value(3)};
}

// Adds up the advance of each character's own glyph, without kerning or ligatures, so the sum can
// differ from the advances that shape() gives.
std::uint64_t FontFace::text_advance(std::string_view utf8) const {
    std::uint64_t total = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        // An ASCII byte is its own code point, so it needs no decoding.
        if (byte < 0x80) {
            total += glyph(byte).advance;
            ++pos;
        } else {
            total += glyph(next_code_point(utf8, pos)).advance;
        }
    }
    return total;
}

std::string FontFace::subset_cff(const std::vector<std::uint16_t>& glyphs,
                                 const std::vector<char32_t>& characters) const {
    const std::string failure = "Cannot embed font " + _path.filename().string() + ": ";
    hb_face_t* source = _handles->hb_face.get();
    // Only the CFF table goes into the PDF; dropping the others saves their subsetting.
    std::vector<hb_tag_t> other_tables;
    std::array<hb_tag_t, 64> tags{};
    // `count` goes in as the room in `tags` and comes back as the number of tags written. Fewer
    // than 64 means the end of the list; a font with exactly 64 tables takes a second round, which
    // returns none.
    for (unsigned start = 0;;) {
        unsigned count = static_cast<unsigned>(tags.size());
        hb_face_get_table_tags(source, start, &count, tags.data());
        for (unsigned i = 0; i < count; ++i) {
            if (tags[i] != CFF_TAG)
                other_tables.push_back(tags[i]);
        }
        if (count < tags.size())
            break;
        start += count;
    }
    // HarfBuzz plans a subset given by characters with a few character-map look-ups; one
    // given by glyph indices makes it walk the whole character map of the CJK font.
    const auto make_plan = [&](bool by_characters) {
        std::unique_ptr<hb_subset_input_t, HbSubsetInputDeleter> input(
            hb_subset_input_create_or_fail());
        if (!input)
            throw std::runtime_error(failure + "out of memory");
        if (by_characters) {
            hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
            // The caller in the canvas passes 0 for a glyph that does not stand for exactly one
            // character. Such a glyph may then be missing from the plan, which the comparison
            // below notices.
            for (const char32_t c : characters)
                hb_set_add(unicodes, c);
        } else {
            hb_set_t* retained = hb_subset_input_glyph_set(input.get());
            hb_set_add(retained, 0);
            for (const std::uint16_t glyph : glyphs)
                hb_set_add(retained, glyph);
        }
        hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const hb_tag_t tag : other_tables)
            hb_set_add(dropped, tag);
        hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_DESUBROUTINIZE);
        std::unique_ptr<hb_subset_plan_t, HbSubsetPlanDeleter> plan(
            hb_subset_plan_create_or_fail(source, input.get()));
        if (!plan)
            throw std::runtime_error(failure + "the subset cannot be planned");
        return plan;
    };
    // Planned from the characters when they give exactly the glyphs asked for (and .notdef).
    auto plan = make_plan(!characters.empty());
    if (!characters.empty()) {
        const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
        // The plan is exact when it holds each requested glyph and .notdef and its size equals the
        // number of distinct glyphs, with .notdef counted once. For glyphs 5, 9, 9 the size must
        // be 3, and for 0, 5, 9 also 3. The size test catches extra glyphs, which the membership
        // tests alone would let through.
        bool exact = hb_map_has(old_to_new, 0);
        for (const std::uint16_t glyph : glyphs)
            exact = exact && hb_map_has(old_to_new, glyph);
        // Duplicates have to go before counting, because the plan's map holds a glyph once however
        // often it was requested.
        std::vector<std::uint16_t> unique(glyphs);
        std::sort(unique.begin(), unique.end());
        unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
        const bool has_notdef = !unique.empty() && unique.front() == 0;
        exact = exact && hb_map_get_population(old_to_new) == unique.size() + (has_notdef ? 0 : 1);
        if (!exact)
            plan = make_plan(false);
    }
    HbFacePtr subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset)
        throw std::runtime_error(failure + "subsetting failed");
    HbBlobPtr table(hb_face_reference_table(subset.get(), CFF_TAG));
    unsigned length = 0;
    const char* data = hb_blob_get_data(table.get(), &length);
    if (length == 0)
        throw std::runtime_error(failure + "the subset has no outlines");
    // Copied because the blob is released on return. The FreeType face below reads from this
    // string in place, so it must not change while that face is open.
    std::string cff(data, length);

    // The codes in the page contents are the original CIDs; the subset's character set must
    // still map each of them to its glyph, or the text would show the wrong glyphs.
    FtLibraryPtr library = new_ft_library();
    FT_Face raw = nullptr;
    if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(cff.data()),
                           static_cast<FT_Long>(cff.size()), 0, &raw) != 0) {
        throw std::runtime_error(failure + "FreeType rejects the subset");
    }
    FtFacePtr subset_face(raw);
    const hb_map_t* new_to_old = hb_subset_plan_new_to_old_glyph_mapping(plan.get());
    const unsigned glyph_count = hb_map_get_population(new_to_old);
    // New glyph indices run without gaps from 0, so counting up to the map's size visits the whole
    // subset. An index missing from the map comes back as a huge invalid value and fails the range
    // test.
    for (unsigned new_glyph = 0; new_glyph < glyph_count; ++new_glyph) {
        const hb_codepoint_t old_glyph = hb_map_get(new_to_old, new_glyph);
        FT_UInt cid = 0;
        if (old_glyph >= _advances.size() ||
            FT_Get_CID_From_Glyph_Index(subset_face.get(), new_glyph, &cid) != 0 ||
            cid != code(static_cast<std::uint16_t>(old_glyph))) {
            throw std::runtime_error(failure + "the subset renumbers its glyphs");
        }
    }
    return cff;
}

// Appends to `out` and leaves what it already holds. The buffer belongs to this call and the
// HarfBuzz font is only read, so no lock is taken.
void FontFace::shape(std::u32string_view text, size_t start, size_t length, bool right_to_left,
                     std::vector<ShapedGlyph>& out) const {
    std::unique_ptr<hb_buffer_t, HbBufferDeleter> buffer(hb_buffer_create());
    // The whole text is handed over with the range to shape, so letters at its edges can join with
    // their neighbours outside it, and cluster values count from the start of `text`, not from
    // `start`.
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const std::uint32_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(start),
                        static_cast<int>(length));
    hb_buffer_set_direction(buffer.get(), right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Guessing fills in only what is still unset, so the direction chosen above stays.
    hb_buffer_guess_segment_properties(buffer.get());  // script and language from the text
    hb_shape(_handles->hb_font.get(), buffer.get(), nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    out.reserve(out.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        const hb_codepoint_t index = infos[i].codepoint < _advances.size() ? infos[i].codepoint : 0;
        out.push_back(ShapedGlyph{static_cast<std::uint16_t>(index), positions[i].x_advance,
                                  positions[i].x_offset, positions[i].y_offset, infos[i].cluster});
    }
}

// The indices are not retained: HarfBuzz packs the kept glyphs together and adds the parts that
// composite glyphs refer to. Codes already written in the pages are the old indices, so the caller
// needs the returned pairs to find each glyph in the new file.
FontFace::TrueTypeSubset FontFace::subset_true_type(
    const std::vector<std::uint16_t>& glyphs) const {
    const std::string failure = "Cannot embed font " + _path.filename().string() + ": ";
    std::unique_ptr<hb_subset_input_t, HbSubsetInputDeleter> input(
        hb_subset_input_create_or_fail());
    if (!input)
        throw std::runtime_error(failure + "out of memory");
    hb_set_t* retained = hb_subset_input_glyph_set(input.get());
    hb_set_add(retained, 0);
    for (const std::uint16_t glyph : glyphs)
        hb_set_add(retained, glyph);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : TRUE_TYPE_DROPPED_TABLES)
        hb_set_add(dropped, tag);
    std::unique_ptr<hb_subset_plan_t, HbSubsetPlanDeleter> plan(
        hb_subset_plan_create_or_fail(_handles->hb_face.get(), input.get()));
    if (!plan)
        throw std::runtime_error(failure + "the subset cannot be planned");
    HbFacePtr subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset)
        throw std::runtime_error(failure + "subsetting failed");
    HbBlobPtr blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    if (length == 0)
        throw std::runtime_error(failure + "the subset is empty");

    TrueTypeSubset result;
    result.font_file.assign(data, length);
    const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    // One pair for each entry of `glyphs`, in the same order and with duplicates repeated. .notdef
    // is in the font file in any case but gets a pair only if it was asked for.
    for (const std::uint16_t glyph : glyphs) {
        const hb_codepoint_t new_index = hb_map_get(old_to_new, glyph);
        if (new_index == HB_MAP_VALUE_INVALID || new_index > 0xFFFF)
            throw std::runtime_error(failure + "a glyph is missing from the subset");
        result.new_index_by_old.emplace_back(glyph, static_cast<std::uint16_t>(new_index));
    }
    return result;
}

}  // namespace orvela
