/*
 * Finds a substitute font face for a character by trying a fixed order of font files.
 * fallback_candidates turns the family table into a list of the files that exist, and
 * FallbackFonts keeps one entry for each and loads it on first need. face_for returns a raw
 * pointer, which shared() can turn into an owning one. The lookups are const yet fill in the
 * entries, so a once_flag and an atomic pointer in each entry let several threads use one object.
 */
#include "core/pdf/fallback_fonts.h"

#include <string>
#include <system_error>

#include "core/pdf/font_face.h"

namespace orvela {

namespace {

struct Family {
    std::string_view file_stem;  // "<stem>-Regular.ttf" and "<stem>-Bold.ttf"
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

// Script faces first, each tried only for its own blocks; then the faces tried for anything:
// Latin, Greek and Cyrillic beyond the main font, symbols, and the emoji face last.
const std::vector<Family>& families() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Both ends of a range belong to it. Order decides, since the first face with the glyph
    // wins: a face without ranges placed higher would take characters from the script faces below
    // it.
    static const std::vector<Family> table = {
        {"NotoSansHebrew", {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}}},
        {"NotoSansArabic",
         {{0x0600, 0x06FF},
          {0x0750, 0x077F},
          {0x08A0, 0x08FF},
          {0xFB50, 0xFDFF},
          {0xFE70, 0xFEFF}}},
        {"NotoSansArmenian", {{0x0530, 0x058F}, {0xFB13, 0xFB17}}},
        {"NotoSansSyriac", {{0x0700, 0x074F}}},
        {"NotoSansThaana", {{0x0780, 0x07BF}}},
        {"NotoSansNKo", {{0x07C0, 0x07FF}}},
        {"NotoSansDevanagari", {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}}},
        {"NotoSansBengali", {{0x0980, 0x09FF}}},
        {"NotoSansGurmukhi", {{0x0A00, 0x0A7F}}},
        {"NotoSansGujarati", {{0x0A80, 0x0AFF}}},
        {"NotoSansOriya", {{0x0B00, 0x0B7F}}},
        {"NotoSansTamil", {{0x0B80, 0x0BFF}}},
        {"NotoSansTelugu", {{0x0C00, 0x0C7F}}},
        {"NotoSansKannada", {{0x0C80, 0x0CFF}}},
        {"NotoSansMalayalam", {{0x0D00, 0x0D7F}}},
        {"NotoSansSinhala", {{0x0D80, 0x0DFF}}},
        {"NotoSansThai", {{0x0E00, 0x0E7F}}},
        {"NotoSansLao", {{0x0E80, 0x0EFF}}},
        {"NotoSansMyanmar", {{0x1000, 0x109F}}},
        {"NotoSansGeorgian", {{0x10A0, 0x10FF}, {0x1C90, 0x1CBF}, {0x2D00, 0x2D2F}}},
        {"NotoSansEthiopic", {{0x1200, 0x139F}, {0x2D80, 0x2DDF}}},
        {"NotoSansCherokee", {{0x13A0, 0x13FF}, {0xAB70, 0xABBF}}},
        {"NotoSansCanadianAboriginal", {{0x1400, 0x167F}}},
        {"NotoSansKhmer", {{0x1780, 0x17FF}, {0x19E0, 0x19FF}}},
        {"NotoSansMongolian", {{0x1800, 0x18AF}}},
        {"NotoSans", {}},
        {"NotoSansSymbols", {}},
        {"NotoSansSymbols2", {}},
        {"NotoSansMath", {}},
    };
    return table;
}

// The monochrome emoji face (colour bitmap faces cannot be drawn as outlines).
constexpr std::string_view EMOJI_FILE = "Symbola_hint.ttf";

// The error_code form makes a missing folder or a denied access count as "no file" where the other
// overload could throw.
bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// An empty path means that no folder holds the file.
std::filesystem::path find(const std::vector<std::filesystem::path>& folders,
                           std::string_view file_name) {
    for (const std::filesystem::path& folder : folders) {
        if (is_file(folder / file_name))
            return folder / file_name;
    }
    return {};
}

// U+05D0 lies within 0x0590 to 0x05FF and gives true. An empty list gives false, although it means
// "any character" for a candidate, so face_for tests for that first.
bool in_ranges(char32_t code_point, const std::vector<std::pair<char32_t, char32_t>>& ranges) {
    for (const auto& [low, high] : ranges) {
        if (code_point >= low && code_point <= high)
            return true;
    }
    return false;
}

}  // namespace

// No font is opened here. Entries are held by pointer because a once_flag and an atomic can be
// neither copied nor moved, which a growing vector of plain entries would require.
FallbackFonts::FallbackFonts(std::vector<Candidate> candidates) {
    for (Candidate& candidate : candidates) {
        auto entry = std::make_unique<Entry>();
        entry->candidate = std::move(candidate);
        _entries.push_back(std::move(entry));
    }
}

// Drops this object's hold on its faces; a raw pointer from face_for stays valid after this only
// if someone still holds the face through shared().
FallbackFonts::~FallbackFonts() = default;

// The first caller loads the face while others asking for the same entry wait. The exception is
// caught inside the lambda: if it left call_once, the flag would stay unset and a damaged file
// would be read again for every character.
const FontFace* FallbackFonts::_face(const Entry& entry) const {
    std::call_once(entry.loaded, [&entry] {
        try {
            entry.face = FontFace::load(entry.candidate.path);
            // Stored after `face` is set, with release order: a thread that sees this pointer in
            // shared() also sees the finished `face`.
            entry.loaded_face.store(entry.face.get(), std::memory_order_release);
        } catch (const std::exception&) {
            entry.face = nullptr;  // skipped, like a missing file
        }
    });
    return entry.face.get();
}

const FontFace* FallbackFonts::face_for(char32_t code_point) const {
    for (const auto& entry : _entries) {
        // Tested before _face, so that a Hebrew letter, for instance, does not load the Arabic
        // font.
        if (!entry->candidate.ranges.empty() && !in_ranges(code_point, entry->candidate.ranges))
            continue;
        const FontFace* face = _face(*entry);
        // A face may cover a block without having every glyph in it; the search then goes on with
        // the next entry.
        if (face && face->has_glyph(code_point))
            return face;
    }
    return nullptr;
}

std::shared_ptr<const FontFace> FallbackFonts::shared(const FontFace* face) const {
    // Only faces already loaded can be asked for: nothing is loaded here.
    for (const auto& entry : _entries) {
        // Compares loaded_face and not `face`, which another thread may be writing at this moment.
        // The null check is needed because entries not loaded yet also hold nullptr.
        if (face && entry->loaded_face.load(std::memory_order_acquire) == face)
            return entry->face;
    }
    return nullptr;
}

std::vector<FallbackFonts::Candidate> fallback_candidates(
    const std::vector<std::filesystem::path>& folders, bool bold) {
    std::vector<FallbackFonts::Candidate> candidates;
    for (const Family& family : families()) {
        const std::string stem(family.file_stem);
        std::filesystem::path path;
        // All folders are searched for the bold file before the regular one is considered, so a
        // bold file in the last folder wins over a regular one in the first.
        if (bold)
            path = find(folders, stem + "-Bold.ttf");
        if (path.empty())
            path = find(folders, stem + "-Regular.ttf");
        // A family with neither file gets no entry, so size() counts only files that were found.
        if (!path.empty())
            candidates.push_back(FallbackFonts::Candidate{path, family.ranges});
    }
    // Added last and without ranges, so it is asked for any character the others lack. The same
    // file serves both weights.
    if (std::filesystem::path emoji = find(folders, EMOJI_FILE); !emoji.empty())
        candidates.push_back(FallbackFonts::Candidate{emoji, {}});
    return candidates;
}

// The folders need not exist: find() simply gets no match in a missing one.
std::vector<std::filesystem::path> system_fallback_folders() {
    return {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/ancient-scripts"};
}

}  // namespace orvela
