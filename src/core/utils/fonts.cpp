#include "core/utils/fonts.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

#include "core/pdf/fallback_fonts.h"
#include "core/pdf/font_face.h"
#include "core/pdf/standard_font_metrics.h"
#include "core/pdf/text_layout.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

// The outcome of one registration. Never freed while the process runs, so the names handed
// out by FONT_REGULAR() and FONT_BOLD() stay valid even when a test registers again.
struct Registration {
    std::string regular{HELVETICA};
    std::string bold{HELVETICA_BOLD};
    std::shared_ptr<const FontFace> regular_face;
    std::shared_ptr<const FontFace> bold_face;
    std::unique_ptr<const FallbackFonts> regular_fallbacks;
    std::unique_ptr<const FallbackFonts> bold_fallbacks;
};

std::once_flag g_registered;
std::atomic<const Registration*> g_current{nullptr};
std::mutex g_history_mutex;
std::vector<std::unique_ptr<const Registration>>& history() {
    static std::vector<std::unique_ptr<const Registration>> registrations;
    return registrations;
}

// A missing, empty, unreadable or damaged file leaves the font unregistered, silently.
std::shared_ptr<const FontFace> try_load(const std::filesystem::path& path) {
    try {
        return FontFace::load(path);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void install(const std::filesystem::path& folder,
             const std::vector<std::filesystem::path>& fallback_folders) {
    auto registration = std::make_unique<Registration>();
    // The program's own font folder first (setup copies the fallback faces there), then the
    // system's. Only the file names are looked up here; a face is read when first needed.
    std::vector<std::filesystem::path> folders{folder};
    folders.insert(folders.end(), fallback_folders.begin(), fallback_folders.end());
    registration->regular_fallbacks =
        std::make_unique<const FallbackFonts>(fallback_candidates(folders, false));
    registration->bold_fallbacks =
        std::make_unique<const FallbackFonts>(fallback_candidates(folders, true));
    // The two faces are read side by side: each takes a few milliseconds to open.
    std::future<std::shared_ptr<const FontFace>> bold =
        std::async(std::launch::async, [&folder] { return try_load(folder / CJK_BOLD_FILE); });
    registration->regular_face = try_load(folder / CJK_REGULAR_FILE);
    registration->bold_face = bold.get();
    if (registration->regular_face)
        registration->regular = std::string(CJK_REGULAR_NAME);
    if (registration->bold_face)
        registration->bold = std::string(CJK_BOLD_NAME);
    std::lock_guard lock(g_history_mutex);
    g_current.store(registration.get(), std::memory_order_release);
    history().push_back(std::move(registration));
}

const Registration& current() {
    register_fonts();
    return *g_current.load(std::memory_order_acquire);
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

void register_fonts() {
    std::call_once(g_registered, [] { install(default_font_folder(), system_fallback_folders()); });
}

void reregister_fonts_for_testing(const std::filesystem::path& folder) {
    reregister_fonts_for_testing(folder, system_fallback_folders());
}

void reregister_fonts_for_testing(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& fallback_folders) {
    register_fonts();
    install(folder, fallback_folders);
}

const std::string& FONT_REGULAR() {
    return current().regular;
}
const std::string& FONT_BOLD() {
    return current().bold;
}

std::filesystem::path default_font_folder() {
    if (const char* configured = std::getenv("ORVELA_FONTS_DIR"); configured && *configured) {
        return configured;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Beside the program (a build), or installed: /usr/bin/orvela and /usr/bin/orvela-cli
        // read /usr/share/orvela/fonts, as does /usr/lib/orvela/orvela-cli-full.
        const std::filesystem::path folder = program.parent_path();
        for (const std::filesystem::path& candidate :
             {folder / "resources" / "fonts", folder.parent_path() / "share" / "orvela" / "fonts",
              folder.parent_path().parent_path() / "share" / "orvela" / "fonts"}) {
            if (is_folder(candidate))
                return candidate;
        }
    }
    return std::filesystem::path(ORVELA_RESOURCE_DIR) / "fonts";
}

double string_width(std::string_view text, std::string_view font_name, double size) {
    const Registration& fonts = current();
    // Text the font has every glyph of, with nothing to shape or reorder, is summed directly.
    const FontFace* face = nullptr;
    if (fonts.regular_face && font_name == fonts.regular)
        face = fonts.regular_face.get();
    else if (fonts.bold_face && font_name == fonts.bold)
        face = fonts.bold_face.get();
    if (face) {
        std::uint64_t total = 0;
        if (simple_text_advance(*face, text, total))
            return static_cast<double>(total) / face->metrics().units_per_em * size;
    } else {
        const auto& widths = font_name == HELVETICA_BOLD ? HELVETICA_BOLD_WIDTHS : HELVETICA_WIDTHS;
        std::uint32_t total = 0;
        if (simple_standard_advance(text, widths, total))
            return static_cast<double>(total) / 1000.0 * size;
    }
    return layout_text(text, registered_font_set(font_name)).width(size);
}

namespace {

void add_ink(TextInk& ink, double left, double right, double bottom, double top) {
    if (!(left < right || bottom < top))
        return;  // no outline
    if (!ink.inked) {
        ink = TextInk{left, right, bottom, top, true};
        return;
    }
    ink.left = std::min(ink.left, left);
    ink.right = std::max(ink.right, right);
    ink.bottom = std::min(ink.bottom, bottom);
    ink.top = std::max(ink.top, top);
}

// Text the face has every glyph of, with nothing to shape or reorder, is drawn glyph by glyph
// at the nominal advances: its ink is summed directly. False when it needs the layout.
bool simple_text_ink(const FontFace& face, std::string_view text, double size, TextInk& ink) {
    const double scale = size / face.metrics().units_per_em;
    std::int64_t pen = 0;  // font units
    for (size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        const char32_t c = byte < 0x80 ? (++pos, byte) : next_code_point(text, pos);
        if (c >= 0x0590 && !is_simple_code_point(c))
            return false;
        const FontFace::Glyph glyph = face.glyph(c);
        if (glyph.index == 0)
            return false;
        const FontFace::Ink box = face.ink(glyph.index);
        add_ink(ink, static_cast<double>(pen + box.x_min) * scale,
                static_cast<double>(pen + box.x_max) * scale, box.y_min * scale, box.y_max * scale);
        pen += glyph.advance;
    }
    return true;
}

}  // namespace

TextInk text_ink(std::string_view text, std::string_view font_name, double size) {
    // Helvetica-Bold's bounding box height, in 1/1000 em; wide enough for Helvetica too.
    constexpr double STANDARD_BOTTOM = -228, STANDARD_TOP = 962;
    if (const std::shared_ptr<const FontFace> face = registered_font_face(font_name)) {
        TextInk ink;
        if (simple_text_ink(*face, text, size, ink))
            return ink;
    }
    const TextLayout layout = layout_text(text, registered_font_set(font_name));
    TextInk ink;
    double pen = 0;  // points
    for (const PlacedGlyph& glyph : layout.glyphs) {
        const double units_per_em = glyph.face ? glyph.face->metrics().units_per_em : 1000.0;
        const double scale = size / units_per_em;
        double left = 0, right = 0, bottom = 0, top = 0;
        if (glyph.face) {
            const FontFace::Ink box = glyph.face->ink(glyph.index);
            left = (glyph.x_offset + box.x_min) * scale;
            right = (glyph.x_offset + box.x_max) * scale;
            bottom = (glyph.y_offset + box.y_min) * scale;
            top = (glyph.y_offset + box.y_max) * scale;
        } else if (glyph.index != ' ') {
            right = glyph.advance * scale;
            bottom = STANDARD_BOTTOM * scale;
            top = STANDARD_TOP * scale;
        }
        add_ink(ink, pen + left, pen + right, bottom, top);
        pen += glyph.advance * scale;
    }
    return ink;
}

std::shared_ptr<const FontFace> registered_font_face(std::string_view font_name) {
    const Registration& fonts = current();
    if (fonts.regular_face && font_name == fonts.regular)
        return fonts.regular_face;
    if (fonts.bold_face && font_name == fonts.bold)
        return fonts.bold_face;
    return nullptr;
}

FontSet registered_font_set(std::string_view font_name) {
    const Registration& fonts = current();
    FontSet set;
    const bool bold = (fonts.bold_face && font_name == fonts.bold) || font_name == HELVETICA_BOLD;
    set.fallbacks = bold ? fonts.bold_fallbacks.get() : fonts.regular_fallbacks.get();
    set.face = registered_font_face(font_name);
    if (!set.face)
        set.standard_widths = bold ? &HELVETICA_BOLD_WIDTHS : &HELVETICA_WIDTHS;
    return set;
}

}  // namespace orvela
