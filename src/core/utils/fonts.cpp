#include "core/utils/fonts.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/pdf/font_face.h"
#include "core/pdf/standard_font_metrics.h"

namespace orvela {

namespace {

// The outcome of one registration. Never freed while the process runs, so the names handed
// out by FONT_REGULAR() and FONT_BOLD() stay valid even when a test registers again.
struct Registration {
    std::string regular{HELVETICA};
    std::string bold{HELVETICA_BOLD};
    std::shared_ptr<const FontFace> regular_face;
    std::shared_ptr<const FontFace> bold_face;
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

void install(const std::filesystem::path& folder) {
    auto registration = std::make_unique<Registration>();
    registration->regular_face = try_load(folder / CJK_REGULAR_FILE);
    registration->bold_face = try_load(folder / CJK_BOLD_FILE);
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
    std::call_once(g_registered, [] { install(default_font_folder()); });
}

void reregister_fonts_for_testing(const std::filesystem::path& folder) {
    register_fonts();
    install(folder);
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
        const std::filesystem::path folder = program.parent_path();
        for (const std::filesystem::path& candidate :
             {folder / "resources" / "fonts",
              folder.parent_path() / "share" / "orvela" / "fonts"}) {
            if (is_folder(candidate))
                return candidate;
        }
    }
    return std::filesystem::path(ORVELA_RESOURCE_DIR) / "fonts";
}

double string_width(std::string_view text, std::string_view font_name, double size) {
    const Registration& fonts = current();
    if (fonts.regular_face && font_name == fonts.regular) {
        return static_cast<double>(fonts.regular_face->text_advance(text)) /
               fonts.regular_face->metrics().units_per_em * size;
    }
    if (fonts.bold_face && font_name == fonts.bold) {
        return static_cast<double>(fonts.bold_face->text_advance(text)) /
               fonts.bold_face->metrics().units_per_em * size;
    }
    const auto& widths = font_name == HELVETICA_BOLD ? HELVETICA_BOLD_WIDTHS : HELVETICA_WIDTHS;
    return static_cast<double>(win_ansi_text_width(text, widths)) / 1000.0 * size;
}

std::shared_ptr<const FontFace> registered_font_face(std::string_view font_name) {
    const Registration& fonts = current();
    if (fonts.regular_face && font_name == fonts.regular)
        return fonts.regular_face;
    if (fonts.bold_face && font_name == fonts.bold)
        return fonts.bold_face;
    return nullptr;
}

}  // namespace orvela
