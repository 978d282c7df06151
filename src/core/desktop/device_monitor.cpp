/*
 * Decides from the facts passed in and leaves the acting to the caller. monitor_tick says whether
 * to probe, react_to_answer turns the answer into a status, log lines and flags, and
 * PendingAutoSync settles what happens when an auto-sync meets a run. Its waiting flag is the only
 * state kept between calls.
 */
#include "core/desktop/device_monitor.h"

namespace orvela::desktop {

double wall_seconds(const Clock& clock) {
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

// With an interval of 10 and a last check at 100, a tick at 109 waits and one at 110 probes.
MonitorTick monitor_tick(bool active, bool probe_pending, double now, double last_check,
                         int check_interval) {
    if (!active)
        return MonitorTick::Stop;
    // A probe still out (a slow tablet, the start-up check) is never joined by a second one.
    if (probe_pending || now - last_check < check_interval)
        return MonitorTick::Wait;
    return MonitorTick::Probe;
}

MonitorReaction react_to_answer(const MonitorFacts& facts, const TabletAnswer& answer) {
    MonitorReaction reaction;
    if (answer.reachable == facts.device_connected)
        return reaction;
    if (!answer.reachable) {
        reaction.status = device_status_line(false, false, std::nullopt);
        reaction.lines.push_back({LogLevel::Info, "Device disconnected"});
        reaction.reset_tray = true;
        return reaction;
    }
    reaction.status = device_status_line(true, facts.password_stored, answer.connection_info);
    reaction.lines.push_back({LogLevel::Success, "\u2713 reMarkable connected via USB"});
    if (!facts.auto_sync_enabled)
        return reaction;
    // Tested before the calendars, so a quick reconnect does not warn about an empty list. After a
    // sync completed at 100, an answer at 144 is skipped and one at 145 goes on.
    if (facts.now - facts.last_sync_completed < SYNC_COOL_DOWN_SECONDS) {
        reaction.lines.push_back(
            {LogLevel::Info, "Device reconnected after sync - skipping auto-sync"});
    } else if (facts.calendars_listed) {
        reaction.lines.push_back({LogLevel::Info, "Starting auto-sync in 5 seconds..."});
        reaction.schedule_auto_sync = true;
    } else {
        reaction.lines.push_back(
            {LogLevel::Warning, "\u26A0 No calendars configured - skipping auto-sync"});
    }
    return reaction;
}

PendingAutoSync::Action PendingAutoSync::on_trigger(bool device_connected, bool run_in_progress) {
    if (!device_connected)
        return Action::Nothing;
    if (!run_in_progress)
        return Action::Start;
    // A second trigger gets Nothing, so the caller announces the wait once.
    if (_waiting)
        return Action::Nothing;
    _waiting = true;
    return Action::Wait;
}

PendingAutoSync::Action PendingAutoSync::on_run_ended(bool device_connected, bool run_in_progress) {
    if (!_waiting || run_in_progress)
        return Action::Nothing;
    // Cleared before the tablet is considered: if it has gone, the waiting auto-sync is dropped,
    // not kept for a later run.
    _waiting = false;
    return device_connected ? Action::Start : Action::Nothing;
}

}  // namespace orvela::desktop
