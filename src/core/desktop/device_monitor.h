// The device monitor's decisions, apart from the window and the network: when a tick probes,
// what an answer from the tablet shows and logs, whether it starts an auto-sync, and what an
// auto-sync that comes during a run does. Times are wall-clock seconds of the caller's clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop/device_status.h"
#include "core/utils/clock.h"
#include "core/workflow/workflow_log.h"

namespace orvela::desktop {

// A tick every second; the tablet is probed when the check interval has passed.
inline constexpr std::chrono::milliseconds MONITOR_TICK{1000};
// Between seeing the tablet and starting its auto-sync.
inline constexpr std::chrono::milliseconds AUTO_SYNC_DELAY{5000};
// A tablet that comes back this soon after a successful Sync run is not synced again.
inline constexpr double SYNC_COOL_DOWN_SECONDS = 45;

// The clock's instant in seconds since the epoch.
double wall_seconds(const Clock& clock);

enum class MonitorTick {
    Stop,   // the monitor is off: no further tick
    Wait,   // too soon, or a probe is still out: only the next tick
    Probe,  // probe now, then the next tick
};

MonitorTick monitor_tick(bool active, bool probe_pending, double now, double last_check,
                         int check_interval);

// What a probe found: reachable, and the connection info when it was asked for.
struct TabletAnswer {
    bool reachable = false;
    std::optional<std::string> connection_info;
};

// What the window knows when an answer comes.
struct MonitorFacts {
    bool device_connected = false;
    bool password_stored = false;
    bool auto_sync_enabled = false;
    double now = 0;
    double last_sync_completed = 0;
    bool calendars_listed = false;
};

struct MonitorLine {
    LogLevel level = LogLevel::Info;
    std::string message;

    bool operator==(const MonitorLine&) const = default;
};

struct MonitorReaction {
    // The new status line; absent when the tablet's state did not change.
    std::optional<DeviceStatusLine> status;
    std::vector<MonitorLine> lines;
    // The tablet went away: the tray shows its default look again.
    bool reset_tray = false;
    // Start an auto-sync after AUTO_SYNC_DELAY.
    bool schedule_auto_sync = false;
};

// Only a change of reachability shows or logs anything.
MonitorReaction react_to_answer(const MonitorFacts& facts, const TabletAnswer& answer);

// An auto-sync that comes while a run goes waits for that run's end (at most one waits), and
// then starts only if the tablet is still attached.
class PendingAutoSync {
  public:
    enum class Action {
        Nothing,  // dropped, or already waiting
        Start,    // start the Sync run now
        Wait,     // a run goes: say once that the auto-sync waits for it
    };

    Action on_trigger(bool device_connected, bool run_in_progress);
    Action on_run_ended(bool device_connected, bool run_in_progress);
    bool waiting() const { return _waiting; }

  private:
    bool _waiting = false;
};

}  // namespace orvela::desktop
