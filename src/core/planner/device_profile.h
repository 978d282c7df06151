// The tablets a planner can be made for: each a screen of so many pixels at a density, which
// gives the page size in points. Every page of a planner has its profile's size.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orvela {

struct DeviceProfile {
    std::string_view name;
    int width_pixels = 0;
    int height_pixels = 0;
    int pixels_per_inch = 0;

    // Points (1/72 inch) from pixels: pixels * 72 / density.
    constexpr double page_width() const { return width_pixels * 72.0 / pixels_per_inch; }
    constexpr double page_height() const { return height_pixels * 72.0 / pixels_per_inch; }
    constexpr bool operator==(const DeviceProfile&) const = default;
};

// The tablet the planner was first made for; its pages stay as they always were.
inline constexpr DeviceProfile DEFAULT_DEVICE_PROFILE{"paper-pro-move", 954, 1696, 264};

// Every profile, the default first.
std::span<const DeviceProfile> device_profiles();
// The profile of that name, or null.
const DeviceProfile* find_device_profile(std::string_view name);
// "paper-pro-move, paper-pro or rm2", for messages.
std::string device_profile_names();
// One line per profile for help texts: "  rm2  1404 x 1872 px at 226 ppi (...)".
std::string device_profile_help();

using DeviceProfileWarning = std::function<void(const std::string& line)>;
// The profile of that name; an unknown name gives one warning line through `warn` (when set)
// and the default profile.
const DeviceProfile& device_profile_or_default(std::string_view name,
                                               const DeviceProfileWarning& warn);

}  // namespace orvela
