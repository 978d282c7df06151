// The Sync panel's status line: what it says about the tablet, and in which colour.
#pragma once

#include <optional>
#include <string>

namespace orvela::desktop {

inline constexpr const char* DEVICE_CONNECTED_COLOR = "#4caf50";
inline constexpr const char* DEVICE_NOT_CONNECTED_COLOR = "#888888";
inline constexpr const char* DEVICE_NOT_CONNECTED_TEXT = "Device Not Connected";

struct DeviceStatusLine {
    std::string text;
    std::string color;

    bool operator==(const DeviceStatusLine&) const = default;
};

// An attached tablet reads "Developer Mode" when an SSH password is stored (whatever route
// answers), else after its connection info ("USB Web Interface" or anything else); a tablet
// that is not attached reads "Device Not Connected" in grey.
DeviceStatusLine device_status_line(bool attached, bool password_stored,
                                    const std::optional<std::string>& connection_info);

}  // namespace orvela::desktop
