// Where the tray icon's three images are, or the warning that says why there is no tray icon.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvela::desktop {

struct TrayImages {
    std::filesystem::path normal;
    // The default image's file when the state's own file is missing.
    std::filesystem::path syncing;
    std::filesystem::path success;
    bool operator==(const TrayImages&) const = default;
};

struct TrayImageLookup {
    std::optional<TrayImages> images;
    // The WARNING line when there are no images.
    std::string warning;
};

// The "icon" folder of the resources (see resource_folders). In an installed tree without that
// folder the images are looked for in the resource base itself.
TrayImageLookup find_tray_images(const std::filesystem::path& program_folder);

}  // namespace orvela::desktop
