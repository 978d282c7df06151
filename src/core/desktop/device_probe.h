// The probes the window runs for the status line and the device monitor, off the window thread.
#pragma once

#include "core/desktop/device_monitor.h"
#include "core/device/sync_manager.h"

namespace orvela::desktop {

// The monitor's probe: reachability decides; the connection info is asked for only when the
// tablet has just appeared (`was_connected` false), as the status line then needs it.
TabletAnswer probe_for_monitor(RemarkableSyncManager& manager, bool was_connected);

// The status check: `lightweight` lets reachability decide and asks detect_device only for the
// connection info; otherwise detect_device decides.
TabletAnswer check_tablet(RemarkableSyncManager& manager, bool lightweight);

}  // namespace orvela::desktop
