/*
 * Works out the window's starting size, appearance and resource folders. The two settings
 * functions may write a corrected value back through the ConfigManager, while the folder functions
 * only look at the environment and the file system. resource_folders asks installed_resource_base
 * first and otherwise derives its paths from the program folder.
 */
#include "core/desktop/window_start.h"

#include <cstdlib>

#include "core/desktop/whole_number.h"

namespace orvela::desktop {

namespace {

constexpr const char* RESOURCE_BASE_VARIABLE = "ORVELA_RESOURCE_BASE";

}  // namespace

WindowSize window_size_at_start(ConfigManager& config) {
    const std::optional<ConfigValue> stored = config.get("window_geometry");
    if (!stored)
        return {WINDOW_DEFAULT_WIDTH, WINDOW_HEIGHT};
    int width = WINDOW_DEFAULT_WIDTH;
    // A record that is not an object is replaced by a new one with the default width; an object is
    // copied whole, so its other keys survive the write below.
    ConfigValue record = stored->is_object() ? *stored : ConfigValue{{"width", width}};
    const auto stored_width = record.find("width");
    if (stored_width != record.end())
        width = stored_whole_number(*stored_width).value_or(WINDOW_DEFAULT_WIDTH);
    const auto height = record.find("height");
    const bool height_kept =
        height != record.end() && stored_whole_number(*height) == WINDOW_HEIGHT;
    // {"width": 1000, "height": 700} yields 1000 by 825 and is stored with height 825. The width
    // has to be read before this, as the record is moved away here.
    if (!height_kept) {
        record["height"] = WINDOW_HEIGHT;
        config.set("window_geometry", std::move(record));
    }
    return {width, WINDOW_HEIGHT};
}

bool dark_mode_at_start(ConfigManager& config) {
    std::optional<ConfigValue> stored = config.get("dark_mode");
    if (stored && stored->is_boolean() && stored->get<bool>())
        config.set("dark_mode", false);
    // The window always opens light: a stored dark choice lasts one run.
    return false;
}

std::optional<std::filesystem::path> installed_resource_base(
    const std::filesystem::path& program_folder) {
    const char* base = std::getenv(RESOURCE_BASE_VARIABLE);
    // An empty variable counts as unset.
    if (base != nullptr && *base != '\0')
        return std::filesystem::path(base);
    const std::filesystem::path installed =
        (program_folder.lexically_normal() / ".." / "share" / "orvela").lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(installed, error))
        return installed;
    return std::nullopt;
}

ResourceFolders resource_folders(const std::filesystem::path& program_folder) {
    if (const std::optional<std::filesystem::path> base = installed_resource_base(program_folder))
        return {*base / "icon", *base / "logo"};
    const std::filesystem::path folder = program_folder.lexically_normal();
    // After a trailing slash the file name is empty and parent_path strips just the slash:
    // "/work/app/" must give icon "/work/icon" and logo "/work/app/logo".
    const std::filesystem::path own = folder.has_filename() ? folder : folder.parent_path();
    return {own.parent_path() / "icon", own / "logo"};
}

}  // namespace orvela::desktop
