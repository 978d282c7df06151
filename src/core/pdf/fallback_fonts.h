// Font files tried, in order, for characters the main font has no glyph for: Noto faces for
// scripts (Hebrew, Arabic, Devanagari, Thai, ...) and a monochrome emoji face. A face is
// loaded the first time a character may need it; a missing or damaged file is skipped.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace orvela {

class FontFace;

class FallbackFonts {
  public:
    struct Candidate {
        std::filesystem::path path;
        // Characters this face is tried for; empty: tried for any character.
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };

    explicit FallbackFonts(std::vector<Candidate> candidates);
    FallbackFonts(const FallbackFonts&) = delete;
    FallbackFonts& operator=(const FallbackFonts&) = delete;
    ~FallbackFonts();

    // The first face that has a glyph for the character, or nullptr.
    const FontFace* face_for(char32_t code_point) const;
    // The same face as a shared pointer (for keeping it alive), or nullptr.
    std::shared_ptr<const FontFace> shared(const FontFace* face) const;
    size_t size() const { return _entries.size(); }

  private:
    struct Entry {
        Candidate candidate;
        mutable std::once_flag loaded;
        mutable std::shared_ptr<const FontFace> face;
        mutable std::atomic<const FontFace*> loaded_face{nullptr};  // set once `face` is
    };
    const FontFace* _face(const Entry& entry) const;
    std::vector<std::unique_ptr<Entry>> _entries;
};

// The fallback files of one weight, looked up by name in `folders` (the first folder holding a
// file wins). A bold face falls back to the regular one of its family.
std::vector<FallbackFonts::Candidate> fallback_candidates(
    const std::vector<std::filesystem::path>& folders, bool bold);

// Folders of the system's packaged fonts searched after the program's own font folder.
std::vector<std::filesystem::path> system_fallback_folders();

}  // namespace orvela
