/*
 * Picks the three image files for the tray icon, or builds a warning that the caller gets in place
 * of them. The folder comes from resource_folders, with the resource base as a second choice in an
 * installed tree. Only the default image is required; the other two fall back to it.
 */
#include "core/desktop/tray_images.h"

#include "core/desktop/window_start.h"

namespace orvela::desktop {

namespace {

constexpr const char* DEFAULT_IMAGE = "menuicon.png";
constexpr const char* SYNCING_IMAGE = "menuiconsync.png";
constexpr const char* SUCCESS_IMAGE = "menuiconsuccess.png";

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

TrayImageLookup find_tray_images(const std::filesystem::path& program_folder) {
    std::filesystem::path folder = resource_folders(program_folder).icon;
    if (const std::optional<std::filesystem::path> base = installed_resource_base(program_folder)) {
        std::error_code error;
        // An existing icon folder wins even when the base holds images too. The base is taken only
        // if it contains the default image, so that a miss can name both places.
        if (!std::filesystem::is_directory(folder, error)) {
            if (!is_file(*base / DEFAULT_IMAGE))
                return {std::nullopt, "\u26A0 Menu icons not found in " + base->string() + " or " +
                                          folder.string() + ", tray icon disabled"};
            folder = *base;
        }
    }
    const std::filesystem::path normal = folder / DEFAULT_IMAGE;
    if (!is_file(normal))
        return {std::nullopt,
                "\u26A0 Menu icon not found at " + normal.string() + ", tray icon disabled"};
    const auto own_or_default = [&](const char* name) {
        const std::filesystem::path own = folder / name;
        return is_file(own) ? own : normal;
    };
    return {TrayImages{normal, own_or_default(SYNCING_IMAGE), own_or_default(SUCCESS_IMAGE)}, {}};
}

}  // namespace orvela::desktop
