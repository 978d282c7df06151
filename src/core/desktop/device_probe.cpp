/*
 * Asks the sync manager about the tablet and packs the result as a TabletAnswer, calling
 * detect_device only where its result is used.
 */
#include "core/desktop/device_probe.h"

namespace orvela::desktop {

TabletAnswer probe_for_monitor(RemarkableSyncManager& manager, bool was_connected) {
    TabletAnswer answer{manager.is_device_reachable(), std::nullopt};
    if (answer.reachable && !was_connected)
        answer.connection_info = manager.detect_device().connection_info;
    return answer;
}

TabletAnswer check_tablet(RemarkableSyncManager& manager, bool lightweight) {
    if (lightweight) {
        if (!manager.is_device_reachable())
            return {};
        // Stays reachable whatever detect_device says about the connection; only its info is used.
        return {true, manager.detect_device().connection_info};
    }
    const DetectResult detected = manager.detect_device();
    return {detected.connected, detected.connection_info};
}

}  // namespace orvela::desktop
