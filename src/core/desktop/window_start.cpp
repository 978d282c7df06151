#include "core/desktop/window_start.h"

namespace orvela::desktop {

WindowSize window_size_at_start(ConfigManager&) {
    return {WINDOW_DEFAULT_WIDTH, WINDOW_HEIGHT};
}
bool dark_mode_at_start(ConfigManager&) {
    return false;
}
ResourceFolders resource_folders(const std::filesystem::path& program_folder) {
    return {program_folder.parent_path() / "icon", program_folder / "logo"};
}

}  // namespace orvela::desktop
