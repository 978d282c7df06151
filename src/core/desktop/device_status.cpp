/*
 * Picks the status text and colour by a fixed order of tests: attachment, then the stored
 * password, then the connection info.
 */
#include "core/desktop/device_status.h"

#include "core/device/sync_manager.h"

namespace orvela::desktop {

DeviceStatusLine device_status_line(bool attached, bool password_stored,
                                    const std::optional<std::string>& connection_info) {
    if (!attached)
        return {DEVICE_NOT_CONNECTED_TEXT, DEVICE_NOT_CONNECTED_COLOR};
    if (password_stored)
        return {"Device Connected (Developer Mode)", DEVICE_CONNECTED_COLOR};
    // An absent connection info compares unequal, so it falls through to the plain text.
    if (connection_info == CONNECTION_INFO_WEB)
        return {"Device Connected (USB Web Interface)", DEVICE_CONNECTED_COLOR};
    return {"Device Connected", DEVICE_CONNECTED_COLOR};
}

}  // namespace orvela::desktop
