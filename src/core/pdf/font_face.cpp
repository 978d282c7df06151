#include "core/pdf/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_CID_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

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
struct HbBlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct HbFaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct HbSubsetInputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct HbSubsetPlanDeleter {
    void operator()(hb_subset_plan_t* plan) const { hb_subset_plan_destroy(plan); }
};

using FtLibraryPtr = std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceDeleter>;
using HbBlobPtr = std::unique_ptr<hb_blob_t, HbBlobDeleter>;
using HbFacePtr = std::unique_ptr<hb_face_t, HbFaceDeleter>;

constexpr hb_tag_t CFF_TAG = HB_TAG('C', 'F', 'F', ' ');

FtLibraryPtr new_ft_library() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FreeType cannot start");
    return FtLibraryPtr(library);
}

std::string ft_error_text(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

}  // namespace

struct FontFace::Handles {
    // The file is mapped once; FreeType and HarfBuzz both read from this blob.
    HbBlobPtr blob;
    FtLibraryPtr library;
    FtFacePtr face;
    HbFacePtr hb_face;
    std::vector<std::uint16_t> glyph_to_code;
};

FontFace::FontFace() : _handles(std::make_unique<Handles>()) {}
FontFace::~FontFace() = default;

std::shared_ptr<const FontFace> FontFace::load(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Font file not found: " + path.string());
    }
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
    if (const FT_Error e =
            FT_New_Memory_Face(h.library.get(), reinterpret_cast<const FT_Byte*>(data),
                               static_cast<FT_Long>(length), 0, &face)) {
        throw std::runtime_error("Cannot load font " + path.string() + ": " + ft_error_text(e));
    }
    h.face.reset(face);
    FT_Bool cid_keyed = 0;
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) != 0 || !cid_keyed) {
        throw std::runtime_error("Font " + path.string() + " has no CID-keyed CFF outlines");
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        throw std::runtime_error("Font " + path.string() + " has no Unicode character map");
    }
    if (face->num_glyphs <= 0 || face->num_glyphs > 0x10000 || face->units_per_EM == 0) {
        throw std::runtime_error("Font " + path.string() + " is damaged");
    }
    const auto glyph_count = static_cast<FT_UInt>(face->num_glyphs);

    // Advances of every glyph in font units, from the metrics table without loading outlines.
    std::vector<FT_Fixed> advances(glyph_count);
    if (const FT_Error e =
            FT_Get_Advances(face, 0, glyph_count, FT_LOAD_NO_SCALE, advances.data())) {
        throw std::runtime_error("Cannot read the widths of font " + path.string() + ": " +
                                 ft_error_text(e));
    }
    font->_advances.resize(glyph_count);
    h.glyph_to_code.resize(glyph_count);
    font->_code_to_glyph.assign(0x10000, 0);
    for (FT_UInt g = 0; g < glyph_count; ++g) {
        font->_advances[g] = static_cast<std::uint16_t>(advances[g]);
        FT_UInt cid = 0;
        if (FT_Get_CID_From_Glyph_Index(face, g, &cid) != 0 || cid > 0xFFFF) {
            throw std::runtime_error("Font " + path.string() + " has a damaged character set");
        }
        h.glyph_to_code[g] = static_cast<std::uint16_t>(cid);
        font->_code_to_glyph[cid] = static_cast<std::uint16_t>(g);
    }
    font->_notdef_advance = font->_advances[0];

    const Glyph notdef{h.glyph_to_code[0], font->_notdef_advance};
    font->_bmp.assign(0x10000, notdef);
    FT_UInt glyph_index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph_index); glyph_index != 0;
         c = FT_Get_Next_Char(face, c, &glyph_index)) {
        if (glyph_index >= glyph_count)
            continue;
        const Glyph glyph{h.glyph_to_code[glyph_index], font->_advances[glyph_index]};
        if (c < 0x10000) {
            font->_bmp[c] = glyph;
        } else {
            font->_astral.emplace(static_cast<char32_t>(c), glyph);
        }
    }

    Metrics& m = font->_metrics;
    m.units_per_em = face->units_per_EM;
    m.ascent = face->ascender;
    m.descent = face->descender;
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
    if (FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement) == 0 &&
        registry && ordering) {
        m.registry = registry;
        m.ordering = ordering;
        m.supplement = supplement;
    }

    h.hb_face.reset(hb_face_create(h.blob.get(), 0));
    return font;
}

std::uint64_t FontFace::text_advance(std::string_view utf8) const {
    std::uint64_t total = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            total += _bmp[byte].advance;
            ++pos;
        } else {
            total += glyph(next_code_point(utf8, pos)).advance;
        }
    }
    return total;
}

std::uint16_t FontFace::code_advance(std::uint16_t code) const {
    const std::uint16_t glyph_index = _code_to_glyph[code];
    return glyph_index < _advances.size() ? _advances[glyph_index] : _notdef_advance;
}

std::string FontFace::subset_cff(const std::vector<std::uint16_t>& codes) const {
    const std::string failure = "Cannot embed font " + _path.filename().string() + ": ";
    std::unique_ptr<hb_subset_input_t, HbSubsetInputDeleter> input(
        hb_subset_input_create_or_fail());
    if (!input)
        throw std::runtime_error(failure + "out of memory");
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    for (const std::uint16_t code : codes)
        hb_set_add(glyphs, _code_to_glyph[code]);
    // Only the CFF table goes into the PDF; dropping the others saves their subsetting.
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    hb_face_t* source = _handles->hb_face.get();
    std::array<hb_tag_t, 64> tags{};
    for (unsigned start = 0;;) {
        unsigned count = static_cast<unsigned>(tags.size());
        hb_face_get_table_tags(source, start, &count, tags.data());
        for (unsigned i = 0; i < count; ++i) {
            if (tags[i] != CFF_TAG)
                hb_set_add(dropped, tags[i]);
        }
        if (count < tags.size())
            break;
        start += count;
    }
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_DESUBROUTINIZE);

    std::unique_ptr<hb_subset_plan_t, HbSubsetPlanDeleter> plan(
        hb_subset_plan_create_or_fail(source, input.get()));
    if (!plan)
        throw std::runtime_error(failure + "the subset cannot be planned");
    HbFacePtr subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset)
        throw std::runtime_error(failure + "subsetting failed");
    HbBlobPtr table(hb_face_reference_table(subset.get(), CFF_TAG));
    unsigned length = 0;
    const char* data = hb_blob_get_data(table.get(), &length);
    if (length == 0)
        throw std::runtime_error(failure + "the subset has no outlines");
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
    for (unsigned new_glyph = 0; new_glyph < glyph_count; ++new_glyph) {
        const hb_codepoint_t old_glyph = hb_map_get(new_to_old, new_glyph);
        FT_UInt cid = 0;
        if (old_glyph >= _handles->glyph_to_code.size() ||
            FT_Get_CID_From_Glyph_Index(subset_face.get(), new_glyph, &cid) != 0 ||
            cid != _handles->glyph_to_code[old_glyph]) {
            throw std::runtime_error(failure + "the subset renumbers its glyphs");
        }
    }
    return cff;
}

}  // namespace orvela
