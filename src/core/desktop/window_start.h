// What the window takes from the settings when it starts: its size, its appearance, and where
// its icon and logo images are.
#pragma once

#include <filesystem>
#include <optional>

#include "core/config/config_manager.h"

namespace orvela::desktop {

inline constexpr int WINDOW_DEFAULT_WIDTH = 900;
inline constexpr int WINDOW_HEIGHT = 825;
inline constexpr int WINDOW_MIN_WIDTH = 800;
inline constexpr int WINDOW_MIN_HEIGHT = 700;

struct WindowSize {
    int width;
    int height;
    bool operator==(const WindowSize&) const = default;
};
// The stored width (900 when absent or unreadable) and height 825; a stored record whose
// height is not 825 is stored back with 825.
WindowSize window_size_at_start(ConfigManager& config);

// The window always opens light: a stored true is stored back as false. Returns the value then
// stored (false).
bool dark_mode_at_start(ConfigManager& config);

struct ResourceFolders {
    std::filesystem::path icon;
    std::filesystem::path logo;
    bool operator==(const ResourceFolders&) const = default;
};
// The folder that holds both resource folders: ORVELA_RESOURCE_BASE when set, else
// `{program_folder}/../share/orvela` when it exists; nothing in the development tree.
std::optional<std::filesystem::path> installed_resource_base(
    const std::filesystem::path& program_folder);

// ORVELA_RESOURCE_BASE when set (both folders under it); else the installed tree when
// `{program_folder}/../share/orvela` exists (both folders under it); else the development
// tree: `logo` in the program's folder, `icon` in its parent.
ResourceFolders resource_folders(const std::filesystem::path& program_folder);

}  // namespace orvela::desktop
