// The device monitor and auto-sync: a tick every second on the window thread, probes of the
// tablet on one worker of their own (never two at once, never on the window thread), their
// answers applied on the window thread in the order the probes were made, and the delayed
// auto-sync start, which waits for a run in progress instead of starting a second one.
#include <QMetaObject>
#include <QTimer>

#include "app/remarkable_planner_app.h"
#include "core/desktop/device_probe.h"
#include "core/desktop/device_status.h"

namespace orvela::app {

void RemarkablePlannerApp::_make_device_probes(const std::filesystem::path& sync_folder) {
    _probe_manager = std::make_unique<RemarkableSyncManager>(sync_folder, _tablet_endpoint);
    _probe_worker = std::make_unique<SerialWorker>(1);
    if (!_schedule) {
        _schedule = [this](std::chrono::milliseconds delay, std::function<void()> call) {
            QTimer::singleShot(delay, &_events, std::move(call));
        };
    }
}

bool RemarkablePlannerApp::_run_device_probe(
    std::function<desktop::TabletAnswer()> probe,
    std::function<void(const desktop::TabletAnswer&)> apply) {
    if (!_probe_worker)
        return false;
    ++_device_probes_out;
    _probe_worker->submit([this, probe = std::move(probe), apply = std::move(apply)] {
        desktop::TabletAnswer answer;
        try {
            answer = probe();
        } catch (...) {
            // The probes fold every failure into "not attached"; this keeps the worker going
            // and the answer coming.
        }
        QMetaObject::invokeMethod(
            &_events,
            [this, answer, apply] {
                --_device_probes_out;
                apply(answer);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool RemarkablePlannerApp::_check_device_status(bool lightweight) {
    return _run_device_probe(
        [this, lightweight] { return desktop::check_tablet(*_probe_manager, lightweight); },
        [this](const desktop::TabletAnswer& answer) {
            _show_device_status(answer.reachable, answer.connection_info);
        });
}

// The start's last step: the monitor's view of the tablet follows a reachability probe made
// after the full check.
void RemarkablePlannerApp::_check_device_at_start() {
    _run_device_probe(
        [this] {
            return desktop::TabletAnswer{_probe_manager->is_device_reachable(), {}};
        },
        [this](const desktop::TabletAnswer& answer) { device_connected = answer.reachable; });
}

void RemarkablePlannerApp::_after_device_probes(std::function<void()> then) {
    // The probes answer in order: an empty probe's answer comes after all of theirs.
    if (!_run_device_probe([] { return desktop::TabletAnswer{}; },
                           [then](const desktop::TabletAnswer&) { then(); }))
        then();
}

void RemarkablePlannerApp::_start_usb_monitoring() {
    if (usb_monitoring_active)
        return;
    usb_monitoring_active = true;
    _usb_monitor_loop();
}

void RemarkablePlannerApp::_usb_monitor_loop() {
    const double now = desktop::wall_seconds(*_clock);
    const desktop::MonitorTick tick =
        desktop::monitor_tick(usb_monitoring_active, device_probe_pending(), now,
                              last_connection_check, connection_check_interval);
    if (tick == desktop::MonitorTick::Stop)
        return;
    if (tick == desktop::MonitorTick::Probe) {
        last_connection_check = now;
        const bool was_connected = device_connected;
        _run_device_probe(
            [this, was_connected] {
                return desktop::probe_for_monitor(*_probe_manager, was_connected);
            },
            [this](const desktop::TabletAnswer& answer) { _on_monitor_answer(answer); });
    }
    _schedule(desktop::MONITOR_TICK, [this] { _usb_monitor_loop(); });
}

void RemarkablePlannerApp::_on_monitor_answer(const desktop::TabletAnswer& answer) {
    bool calendars_listed = false;
    try {
        calendars_listed = !config->get_calendar_urls().empty();
    } catch (const std::exception&) {
        // an unreadable list counts as none
    }
    const desktop::MonitorFacts facts{
        device_connected,    _stored_password_known() && !password_entry->text().isEmpty(),
        auto_sync_enabled,   desktop::wall_seconds(*_clock),
        last_sync_completed, calendars_listed};
    const desktop::MonitorReaction reaction = desktop::react_to_answer(facts, answer);
    if (reaction.status)
        _show_device_status(answer.reachable, answer.connection_info);
    for (const desktop::MonitorLine& line : reaction.lines)
        _log(line.message, line.level);
    if (reaction.reset_tray)
        _set_tray_icon_state("default");
    if (reaction.schedule_auto_sync)
        _schedule(desktop::AUTO_SYNC_DELAY, [this] { _trigger_auto_sync(); });
    device_connected = answer.reachable;
}

void RemarkablePlannerApp::_trigger_auto_sync() {
    switch (_pending_auto_sync.on_trigger(device_connected, _run_in_progress)) {
        case desktop::PendingAutoSync::Action::Start:
            _log("Auto-sync triggered...");
            _generate_and_sync();
            break;
        case desktop::PendingAutoSync::Action::Wait:
            _log("Auto-sync waits for the run in progress");
            break;
        case desktop::PendingAutoSync::Action::Nothing:
            break;
    }
}

void RemarkablePlannerApp::_on_run_ended() {
    if (_pending_auto_sync.on_run_ended(device_connected, _run_in_progress) ==
        desktop::PendingAutoSync::Action::Start) {
        _log("Auto-sync triggered...");
        _generate_and_sync();
    }
}

bool RemarkablePlannerApp::_stored_password_known() const {
    return _password_loaded || _password_edited;
}

void RemarkablePlannerApp::_show_device_status(bool attached,
                                               const std::optional<std::string>& connection_info) {
    const bool password_known = _stored_password_known();
    const desktop::DeviceStatusLine line = desktop::device_status_line(
        attached, password_known && !password_entry->text().isEmpty(), connection_info);
    _set_status(line.text, line.color.c_str());
    _status_waits_for_password = attached && !password_known;
    _shown_connection_info = connection_info;
}

// A slow credential store may answer after the tablet was shown as attached: the status line
// then gets the password rule it could not apply before.
void RemarkablePlannerApp::_on_stored_password_known() {
    if (_status_waits_for_password)
        _show_device_status(true, _shown_connection_info);
}

}  // namespace orvela::app
