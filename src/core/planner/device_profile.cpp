/*
 * Keeps the fixed table of tablets and answers lookups by name, falling back to the default with a
 * warning, and builds the texts that list the names and screens.
 */
#include "core/planner/device_profile.h"

#include <array>

namespace orvela {

namespace {

// The default must stay first, because device_profile_or_default() returns the front entry.
constexpr std::array<DeviceProfile, 3> PROFILES = {
    DEFAULT_DEVICE_PROFILE,
    DeviceProfile{"paper-pro", 1620, 2160, 229},
    // The first model has the same screen.
    DeviceProfile{"rm2", 1404, 1872, 226},
};

}  // namespace

std::span<const DeviceProfile> device_profiles() {
    return PROFILES;
}

// Names must match exactly, including case. The pointer stays valid for the whole run, since the
// table is static.
const DeviceProfile* find_device_profile(std::string_view name) {
    for (const DeviceProfile& profile : PROFILES) {
        if (profile.name == name)
            return &profile;
    }
    return nullptr;
}

std::string device_profile_names() {
    std::string names;
    for (size_t i = 0; i < PROFILES.size(); ++i) {
        // With three names, ", " precedes the second and " or " the last.
        if (i > 0)
            names += i + 1 == PROFILES.size() ? " or " : ", ";
        names += PROFILES[i].name;
    }
    return names;
}

std::string device_profile_help() {
    std::string help;
    for (const DeviceProfile& profile : PROFILES) {
        help += "  " + std::string(profile.name) + ": " + std::to_string(profile.width_pixels) +
                " x " + std::to_string(profile.height_pixels) + " px at " +
                std::to_string(profile.pixels_per_inch) + " ppi";
        if (profile == DEFAULT_DEVICE_PROFILE)
            help += " (default)";
        help += "\n";
    }
    return help;
}

const DeviceProfile& device_profile_or_default(std::string_view name,
                                               const DeviceProfileWarning& warn) {
    if (const DeviceProfile* profile = find_device_profile(name))
        return *profile;
    // An empty `warn` is skipped, since calling an empty std::function throws.
    if (warn) {
        warn("Warning: Unknown tablet profile \"" + std::string(name) + "\" (known: " +
             device_profile_names() + "); using " + std::string(DEFAULT_DEVICE_PROFILE.name));
    }
    return PROFILES.front();
}

}  // namespace orvela
