/*
 * Puts the desktop monitor's decisions through tables: which status line to show, whether a timer
 * tick should probe, what an answer changes, and when a triggered auto-sync may start. Those
 * functions get the time, the connection state and the settings as plain arguments, so the tables
 * need no device, clock or window. Of these only PendingAutoSync carries state between calls,
 * which is why its cases are sequences of steps. The last test runs the real probes through a
 * RemarkableSyncManager against a loopback tablet and counts the web requests they cause.
 */
#include "core/desktop/device_monitor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/desktop/device_probe.h"
#include "core/desktop/device_status.h"
#include "support/loopback_tablet.h"
#include "support/temp_home.h"

namespace orvela::desktop {
namespace {

using Action = PendingAutoSync::Action;

// Lives at namespace scope because the answer table further down keeps a pointer to it, while the
// status table copies it.
const DeviceStatusLine NOT_CONNECTED{"Device Not Connected", "#888888"};

// Attachment is decided first, then the password, then the connection info. With all three given
// the line is Developer Mode; with `attached` false the same password and info still give
// NOT_CONNECTED, so leftover info can't make an absent tablet look connected.
TEST(DeviceStatus, TableRowsInOrder) {
    struct Case {
        const char* name;
        bool attached;
        bool password;
        std::optional<std::string> info;
        DeviceStatusLine line;
    };
    const Case cases[] = {
        {"password wins over the web interface",
         true,
         true,
         "USB Web Interface",
         {"Device Connected (Developer Mode)", "#4caf50"}},
        {"password with SSH only",
         true,
         true,
         "USB Connected",
         {"Device Connected (Developer Mode)", "#4caf50"}},
        {"web interface",
         true,
         false,
         "USB Web Interface",
         {"Device Connected (USB Web Interface)", "#4caf50"}},
        {"SSH only", true, false, "USB Connected", {"Device Connected", "#4caf50"}},
        {"no connection info", true, false, std::nullopt, {"Device Connected", "#4caf50"}},
        {"absent with a password", false, true, "USB Web Interface", NOT_CONNECTED},
        {"absent", false, false, std::nullopt, NOT_CONNECTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device_status_line(c.attached, c.password, c.info), c.line) << c.name;
}

// With an interval of 3 seconds, 1002.999 - 1000 = 2.999 waits and 1003 - 1000 = 3 probes, so the
// limit itself counts as passed. A pending probe holds back the next one even after 10 seconds,
// which keeps two from overlapping. A clock set back gives 990 - 1000 = -10, which waits too.
TEST(DeviceMonitor, TickProbesOnlyWhenTheIntervalHasPassedAndNoProbeIsOut) {
    struct Case {
        const char* name;
        bool active;
        bool probe_pending;
        double now;
        double last_check;
        MonitorTick tick;
    };
    const Case cases[] = {
        {"monitor off", false, false, 1000, 0, MonitorTick::Stop},
        {"first tick", true, false, 1000, 0, MonitorTick::Probe},
        {"one second later", true, false, 1001, 1000, MonitorTick::Wait},
        {"just under the interval", true, false, 1002.999, 1000, MonitorTick::Wait},
        {"the interval exactly", true, false, 1003, 1000, MonitorTick::Probe},
        {"probe still out", true, true, 1010, 1000, MonitorTick::Wait},
        {"clock set back", true, false, 990, 1000, MonitorTick::Wait},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor_tick(c.active, c.probe_pending, c.now, c.last_check, 3), c.tick)
            << c.name;
}

// The first of the facts is the state known before the answer, and `reachable` is the new one;
// only a difference between them yields lines or a status. A new attachment logs the connection
// first and then, with auto-sync on, one more line: cool-down, missing calendars or the start,
// decided in that order. `schedule` is true just in the rows that expect the starting line.
TEST(DeviceMonitor, AnswerReactions) {
    // Large enough that a last sync of 0 lies far outside the cool-down. The limit is 45 seconds:
    // a sync at now - 44.9 still causes a skip, one at now - 45 lets the next start.
    const double now = 1'000'000;
    const MonitorLine connected{LogLevel::Success, "\u2713 reMarkable connected via USB"};
    const MonitorLine starting{LogLevel::Info, "Starting auto-sync in 5 seconds..."};
    const MonitorLine cool_down{LogLevel::Info,
                                "Device reconnected after sync - skipping auto-sync"};
    const MonitorLine no_calendars{LogLevel::Warning,
                                   "\u26A0 No calendars configured - skipping auto-sync"};
    const MonitorLine disconnected{LogLevel::Info, "Device disconnected"};
    const DeviceStatusLine web{"Device Connected (USB Web Interface)", "#4caf50"};
    const DeviceStatusLine ssh{"Device Connected", "#4caf50"};
    const DeviceStatusLine developer{"Device Connected (Developer Mode)", "#4caf50"};
    struct Case {
        const char* name;
        MonitorFacts facts;
        bool reachable;
        const char* info;                // null: not asked for
        const DeviceStatusLine* status;  // null: the status line stays
        std::vector<MonitorLine> lines;
        bool reset_tray;
        bool schedule;
    };
    // facts: connected, password, auto-sync, now, last sync, calendars
    const Case cases[] = {
        {"still attached",
         {true, false, true, now, 0, true},
         true,
         nullptr,
         nullptr,
         {},
         false,
         false},
        {"still absent",
         {false, false, true, now, 0, true},
         false,
         nullptr,
         nullptr,
         {},
         false,
         false},
        {"attached, auto-sync off",
         {false, false, false, now, 0, true},
         true,
         "USB Web Interface",
         &web,
         {connected},
         false,
         false},
        {"attached, auto-sync on",
         {false, false, true, now, 0, true},
         true,
         "USB Web Interface",
         &web,
         {connected, starting},
         false,
         true},
        {"attached with a password",
         {false, true, true, now, 0, true},
         true,
         "USB Web Interface",
         &developer,
         {connected, starting},
         false,
         true},
        {"attached, no calendars",
         {false, false, true, now, 0, false},
         true,
         "USB Connected",
         &ssh,
         {connected, no_calendars},
         false,
         false},
        {"10 s after a sync",
         {false, false, true, now, now - 10, true},
         true,
         "USB Connected",
         &ssh,
         {connected, cool_down},
         false,
         false},
        {"44.9 s after a sync, no calendars: the cool-down speaks first",
         {false, false, true, now, now - 44.9, false},
         true,
         "USB Connected",
         &ssh,
         {connected, cool_down},
         false,
         false},
        {"45 s after a sync",
         {false, false, true, now, now - 45, true},
         true,
         "USB Connected",
         &ssh,
         {connected, starting},
         false,
         true},
        {"gone",
         {true, true, true, now, 0, true},
         false,
         nullptr,
         &NOT_CONNECTED,
         {disconnected},
         true,
         false},
    };
    for (const Case& c : cases) {
        TabletAnswer answer{c.reachable, std::nullopt};
        // Assigning a null char pointer would build a std::string from null, which is undefined,
        // so such a row leaves the info empty.
        if (c.info)
            answer.connection_info = c.info;
        const MonitorReaction reaction = react_to_answer(c.facts, answer);
        EXPECT_EQ(reaction.status.has_value(), c.status != nullptr) << c.name;
        // EXPECT_EQ doesn't end the test on a mismatch, so both sides are checked again before
        // either is dereferenced.
        if (c.status && reaction.status) {
            EXPECT_EQ(*reaction.status, *c.status) << c.name;
        }
        EXPECT_EQ(reaction.lines, c.lines) << c.name;
        EXPECT_EQ(reaction.reset_tray, c.reset_tray) << c.name;
        EXPECT_EQ(reaction.schedule_auto_sync, c.schedule) << c.name;
    }
}

// At most one auto-sync waits. A trigger during a run answers Wait once and a repeat answers
// Nothing, so one start follows when the run ends. That start uses up the wait: a second RUN_ENDED
// gives Nothing. If the tablet is gone at the end, the wait is dropped, which shows in the next
// trigger answering Wait again instead of Nothing.
TEST(PendingAutoSync, TriggerDuringARunWaitsOnceForItsEnd) {
    enum Event { TRIGGER, RUN_ENDED };
    struct Step {
        Event event;
        // Both flags describe the moment of the event, so a RUN_ENDED step with `running` true
        // means that another run is still going.
        bool connected;
        bool running;
        Action action;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no run: starts at once", {{TRIGGER, true, false, Action::Start}}},
        {"tablet gone: dropped", {{TRIGGER, false, false, Action::Nothing}}},
        {"during a run: waits, starts at the end",
         {{TRIGGER, true, true, Action::Wait},
          {RUN_ENDED, true, false, Action::Start},
          {RUN_ENDED, true, false, Action::Nothing}}},
        {"a second trigger while waiting says nothing",
         {{TRIGGER, true, true, Action::Wait},
          {TRIGGER, true, true, Action::Nothing},
          {RUN_ENDED, true, false, Action::Start}}},
        {"tablet gone by the end: dropped",
         {{TRIGGER, true, true, Action::Wait},
          {RUN_ENDED, false, false, Action::Nothing},
          {TRIGGER, true, true, Action::Wait}}},
        {"an end while another run still goes keeps waiting",
         {{TRIGGER, true, true, Action::Wait},
          {RUN_ENDED, true, true, Action::Nothing},
          {RUN_ENDED, true, false, Action::Start}}},
        {"an end without a waiting auto-sync", {{RUN_ENDED, true, false, Action::Nothing}}},
    };
    for (const Case& c : cases) {
        // Fresh for each case but kept across its steps, since an expected answer depends on what
        // the earlier steps left waiting.
        PendingAutoSync pending;
        int index = 0;
        for (const Step& step : c.steps) {
            const Action action = step.event == TRIGGER
                                      ? pending.on_trigger(step.connected, step.running)
                                      : pending.on_run_ended(step.connected, step.running);
            EXPECT_EQ(action, step.action) << c.name << ", step " << index;
            ++index;
        }
    }
}

// The probes against a tablet on loopback: the monitor asks for the connection info (a web
// request) only when the tablet has just appeared.
TEST(DeviceProbe, ConnectionInfoOnlyWhenNewlyAttached) {
    // The planners folder and known_hosts both go under the temporary home, which keeps the test's
    // files out of the user's own.
    testing::TempHome home;
    testing::LoopbackTablet tablet(true);
    RemarkableSyncManager manager(home.path() / "planners", tablet.endpoint(),
                                  home.path() / "known_hosts");

    // Before plug() the tablet can't be reached, and that must cost no web request, even for the
    // calls that would fetch the connection info if it were there.
    EXPECT_FALSE(probe_for_monitor(manager, false).reachable);
    EXPECT_FALSE(check_tablet(manager, false).reachable);
    EXPECT_FALSE(check_tablet(manager, true).reachable);
    EXPECT_EQ(tablet.web_requests(), 0);

    tablet.plug();
    // True says that the monitor already counts the tablet as connected, so reachability is enough
    // and the request count stays at 0.
    const TabletAnswer still = probe_for_monitor(manager, true);
    EXPECT_TRUE(still.reachable);
    EXPECT_EQ(still.connection_info, std::nullopt);
    EXPECT_EQ(tablet.web_requests(), 0);

    // With false the same tablet counts as newly attached, and its info is fetched with exactly
    // one web request.
    const TabletAnswer appeared = probe_for_monitor(manager, false);
    EXPECT_TRUE(appeared.reachable);
    EXPECT_EQ(appeared.connection_info, CONNECTION_INFO_WEB);
    EXPECT_EQ(tablet.web_requests(), 1);
    // check_tablet reports the info with either value of its flag, unlike the monitor's probe,
    // which leaves it out for a tablet already known.
    for (bool lightweight : {true, false}) {
        const TabletAnswer checked = check_tablet(manager, lightweight);
        EXPECT_TRUE(checked.reachable);
        EXPECT_EQ(checked.connection_info, CONNECTION_INFO_WEB);
    }

    // A removal has to be noticed while the tablet still counts as connected, the combination that
    // leads to the disconnect reaction.
    tablet.unplug();
    EXPECT_FALSE(probe_for_monitor(manager, true).reachable);
}

}  // namespace
}  // namespace orvela::desktop
