// The window's controller: owns the main window's contents and every piece of state of the
// window thread. Its methods are spread over files by concern: remarkable_planner_app.cpp
// (construction, deferred start, icon, close), window_layout.cpp (the column of panels),
// window_header.cpp (logo and appearance toggle), settings_panel.cpp and hour_pickers.cpp
// (Settings panel), sync_panel.cpp and ssh_password_field.cpp (Sync panel),
// calendar_list_editor.cpp (Calendar Feeds), generate_workflow.cpp (the Generate run and what
// every run shares), sync_workflow.cpp (the Sync run), device_monitor.cpp (device monitor,
// status line and auto-sync), system_tray.cpp (tray icon, command queue, hide, show and quit,
// the hidden start, a second start's request), start_at_login.cpp (the Start at login box) and
// activity_log.cpp (log).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_options.h"
#include "app/calendar_row.h"
#include "app/dialogs.h"
#include "app/theme.h"
#include "app/window_events.h"
#include "core/calendar/calendar_fetcher.h"
#include "core/config/config_manager.h"
#include "core/desktop/command_queue.h"
#include "core/desktop/device_monitor.h"
#include "core/desktop/settings_form.h"
#include "core/device/sync_manager.h"
#include "core/utils/serial_worker.h"
#include "core/workflow/generate_run.h"
#include "core/workflow/run_lock.h"
#include "core/workflow/run_progress.h"
#include "core/workflow/sync_workflow.h"
#include "core/workflow/workflow_log.h"

namespace orvela::app {

class RemarkablePlannerApp {
  public:
    RemarkablePlannerApp(QMainWindow* root, AppOptions options,
                         Dialogs dialogs = standard_dialogs());
    // Asks a run to stop and waits for the workers it started: the run's current step (an
    // upload that has begun is finished first), the probe worker, a password read or save and
    // a calendar test.
    ~RemarkablePlannerApp();
    RemarkablePlannerApp(const RemarkablePlannerApp&) = delete;
    RemarkablePlannerApp& operator=(const RemarkablePlannerApp&) = delete;

    // Activity log: one line per call, from any thread.
    void _log(const std::string& message, LogLevel level = LogLevel::Info);

    // Start-up.
    void _deferred_init();
    void _load_heavy_dependencies();
    void _show_loading_indicator();
    void _hide_loading_indicator();
    void _set_window_icon();
    void _on_window_close();

    // Window contents.
    void _create_widgets();
    QWidget* _create_theme_toggle(QWidget* parent);
    void _update_theme_toggle_state();
    void _set_theme(bool dark);

    // Settings panel and hour pickers.
    std::string _format_hour(int hour) const;
    void _update_end_hour_options();
    void _on_start_hour_change();
    void _on_24hr_toggle();
    // False when it stopped before the last key (a text it cannot read, a file it cannot write).
    bool _save_settings();
    void _browse_folder();

    // Sync panel.
    void _toggle_auto_sync();
    // Writes or removes the start-at-login entry and stores `start_at_login`; when the entry
    // cannot be changed, an ERROR line and the box goes back.
    void _toggle_start_at_login();
    void _save_ssh_password();
    void _toggle_password_visibility();
    void _generate_planner();
    void _generate_and_sync();

    // Calendar list.
    void _add_calendar_row(const std::string& url = "", std::optional<std::string> color = {},
                           const std::string& name = "");
    void _remove_calendar_row(CalendarRow* row);
    void _on_calendar_color_change(const std::string& url, const std::string& color);
    void _update_scrollbar_visibility();
    void _load_calendars();
    // False when the list could not be stored.
    bool _save_calendars();
    void _test_calendars();

    // Tray and command queue.
    // The tray icon's look: "syncing", "success", anything else the default. Nothing without a
    // tray icon. Callable from any thread; carried out on the window thread.
    void _set_tray_icon_state(const std::string& state = "default");
    // "syncing" when true, "default" when false.
    void _set_tray_icon_syncing(bool syncing = true);
    // Reads the menu's Auto-sync check mark again from auto_sync_enabled.
    void _safe_update_tray_menu();
    // Menu commands: queue their command for the window thread. `icon` and `item` are the tray
    // icon and the menu item when the tray calls them; without an icon (the window's own
    // button) _hide_window hides at once.
    void _show_window(QSystemTrayIcon* icon = nullptr, QAction* item = nullptr);
    void _hide_window(QSystemTrayIcon* icon = nullptr, QAction* item = nullptr);
    void _toggle_autosync_from_tray(QSystemTrayIcon* icon = nullptr, QAction* item = nullptr);
    // A later start of the program asked for the window: a line saying so, then "show_window"
    // as the tray's Show Window queues it.
    void _show_for_second_start();
    // Shows the window, or with `hidden` leaves it hidden when a tray icon can bring it back
    // (a line says which).
    void _show_at_start(bool hidden);
    // Marks the application as quitting, takes the icon out of the tray and queues "quit".
    void _quit_app(QSystemTrayIcon* icon = nullptr, QAction* item = nullptr);
    // The "Orvela Help" box (the application menu's Help item on macOS).
    void _show_help();
    // The Help box, while it is up.
    QPointer<QMessageBox> help_box;
    std::unique_ptr<QMenu> tray_menu;
    // Absent when none could be started.
    std::unique_ptr<QSystemTrayIcon> tray_icon;
    QIcon tray_icon_image;
    QIcon tray_icon_sync_image;
    QIcon tray_icon_success_image;
    QAction* tray_show_action = nullptr;
    QAction* tray_hide_action = nullptr;
    QAction* tray_auto_sync_action = nullptr;
    QAction* tray_quit_action = nullptr;
    desktop::CommandQueue command_queue;
    // "Minimize to System Tray" in the header (Windows and macOS).
    QPushButton* minimize_to_tray_button = nullptr;
    // Whether the queue is polled yet; before that a quit is carried out at once.
    bool _polling_commands = false;
    bool _force_tray = false;
    // Started hidden: shown after all when no tray icon could be started.
    bool _hidden_at_start = false;

    // Device monitor and auto-sync.
    // Sets the status line from a probe of the tablet made off the window thread; the answer is
    // applied on the window thread when it comes. `lightweight`: reachability decides, else
    // detect_device. False when no probe can be made yet (before the deferred start made them).
    bool _check_device_status(bool lightweight = true);
    void _start_usb_monitoring();
    // One tick: probes when the check interval has passed and no probe is out.
    void _usb_monitor_loop();
    void _trigger_auto_sync();
    // The end of every run calls it (window thread): an auto-sync that waited for the run
    // starts now if the tablet is still attached.
    void _on_run_ended();
    // Whether a probe of the tablet is out.
    bool device_probe_pending() const { return _device_probes_out > 0; }

    // Sync run.
    // The end of a Sync run on the window thread: what the outcome sets, then the end of a run.
    void _finish_sync_run(SyncRunOutcome outcome);

    // State (window thread).
    QMainWindow* root;
    std::unique_ptr<ConfigManager> config;
    bool dark_mode = false;
    std::vector<CalendarRow*> calendar_rows;
    bool loading_calendars = false;
    bool usb_monitoring_active = false;
    bool device_connected = false;
    double last_connection_check = 0;
    int connection_check_interval = 3;
    double last_sync_completed = 0;
    bool is_quitting = false;
    bool auto_sync_enabled = false;
    std::unique_ptr<CalendarFetcher> calendar_fetcher;
    std::unique_ptr<RemarkableSyncManager> sync_manager;

    // Widgets.
    QLabel* logo_image = nullptr;
    QWidget* theme_toggle_frame = nullptr;
    QPushButton* light_btn = nullptr;
    QPushButton* dark_btn = nullptr;
    QScrollArea* cal_scroll_frame = nullptr;
    QLabel* scroll_hint_label = nullptr;
    QPushButton* add_calendar_button = nullptr;
    QPushButton* test_calendars_button = nullptr;
    QCheckBox* use_24hr_var = nullptr;
    QComboBox* year_var = nullptr;
    QComboBox* start_combo = nullptr;
    QComboBox* end_combo = nullptr;
    QComboBox* timezone_var = nullptr;
    QLineEdit* folder_var = nullptr;
    QPushButton* folder_button = nullptr;
    QLineEdit* filename_var = nullptr;
    QCheckBox* show_todos_var = nullptr;
    QCheckBox* week_starts_sunday_var = nullptr;
    QCheckBox* full_width_events_var = nullptr;
    QComboBox* daily_note_pages_var = nullptr;
    QLabel* status_label = nullptr;
    QLabel* last_sync_label = nullptr;
    QCheckBox* auto_sync_var = nullptr;
    // Writes or removes the platform's start-at-login entry (start_at_login.cpp).
    QCheckBox* start_at_login_var = nullptr;
    QCheckBox* show_sync_success_var = nullptr;
    QLineEdit* password_entry = nullptr;
    bool show_password = false;
    QPushButton* show_btn = nullptr;
    QPushButton* sync_button = nullptr;
    QPushButton* generate_button = nullptr;
    // The step of the run in progress; empty while no run goes.
    QLabel* run_step_label = nullptr;
    QPlainTextEdit* log_text = nullptr;
    // The initialization error box, once shown.
    QPointer<QMessageBox> error_box;

    // Texts of the controls the workers and other parts read.
    std::string start_hour_var() const;
    std::string end_hour_var() const;
    std::string status_var() const;
    std::string last_sync_var() const;
    void _set_status(const std::string& text, const char* color);
    void _set_last_sync_text(const std::string& text);

  private:
    // Layout pieces.
    QFrame* _make_panel(const QString& title, QVBoxLayout** body);
    QWidget* _create_header();
    QWidget* _create_calendar_panel();
    QWidget* _create_settings_panel();
    QWidget* _create_sync_panel();
    QWidget* _create_log_panel();
    QLabel* _make_label(const QString& text, QWidget* buddy);
    QComboBox* _make_combo(int width, const std::vector<std::string>& options,
                           const std::string& text);
    QCheckBox* _make_check(bool checked);
    void _set_tab_order();
    void _update_logo();

    // What the Settings and Sync panels show, as the core reads and stores it.
    desktop::SettingsForm _settings_form() const;

    // The stored SSH password: read once off the window thread, saved there too.
    void _start_password_read();
    void _on_password_read(std::optional<std::string> password);
    void _on_password_edited();

    // Log lines on the window thread.
    void _append_log_line(const QString& line);
    void _show_initialization_error(const std::string& error);

    // Start-up steps: the tray, and the command queue's first poll.
    void _setup_system_tray();
    void _process_command_queue();

    // Runs: one at a time. True (after a line saying so) when a run is going on.
    bool _refuse_while_running();
    // The first steps of both handlers: store what the window shows and read the calendars,
    // year and zone; nothing (after the line saying why) when no run can start.
    std::optional<GenerateRunInputs> _prepare_run();
    // Generate off, the run marked as going, its start line.
    void _begin_run(const std::string& start_line);
    // Starts `body` on the run's worker; the window thread does not wait for it.
    void _start_run_worker(std::function<void()> body);
    // The worker's stop flag, and its steps shown on the step line (queued to the window).
    RunControl _run_control();
    // The settings folder's run lock, shared with orvela-cli's syncs; on the run's worker. Null
    // after the run's error line, made of `failure_prefix` and the reason, when another run holds
    // it or it cannot be used.
    std::unique_ptr<RunLock> _take_run_lock(const std::string& failure_prefix);
    // Both buttons on, the step line idle, the run marked as ended; then _on_run_ended.
    void _end_run();
    void _show_run_step(const RunProgress& progress);
    void _finish_generate_run(bool generated);

    std::shared_ptr<const Clock> _clock;
    std::filesystem::path _program_folder;
    bool _log_to_stdout = false;
    std::string _local_time_zone;
    TabletEndpoint _tablet_endpoint;
    Dialogs _dialogs;
    ThemeStyles _styles{false};
    QVBoxLayout* _calendar_list_layout = nullptr;
    QPixmap _logo_light;
    QPixmap _logo_dark;
    std::string _status_text;
    std::string _last_sync_text;

    // SSH password: whether the user typed before the stored one arrived, and the newest text
    // to save (the worker saves only the newest).
    bool _password_loaded = false;
    bool _password_edited = false;
    std::mutex _password_mutex;
    std::optional<std::string> _pending_password;

    // Receives queued calls from the workers; gone with the application, and with it every call
    // still queued. Declared before the workers, so they are stopped first.
    WindowEvents _events;
    std::unique_ptr<SerialWorker> _password_worker;
    std::jthread _calendar_test_thread;
    // The Generate or Sync run: set while it goes (window thread), asked to stop when the
    // window goes.
    bool _run_in_progress = false;
    std::atomic<bool> _stop_run{false};
    std::jthread _run_thread;

    // Device monitor: the probes run one at a time on their own worker, with a sync manager of
    // their own (no state shared with a Sync run's connection); the answers come back in order.
    void _make_device_probes(const std::filesystem::path& sync_folder);
    bool _run_device_probe(std::function<desktop::TabletAnswer()> probe,
                           std::function<void(const desktop::TabletAnswer&)> apply);
    void _on_monitor_answer(const desktop::TabletAnswer& answer);
    void _check_device_at_start();
    // Runs `then` on the window thread once every probe made so far has been answered.
    void _after_device_probes(std::function<void()> then);
    void _show_device_status(bool attached, const std::optional<std::string>& connection_info);
    // Whether the status line's password rule can be applied: the field holds the stored
    // password (read) or what the user typed (stored as typed).
    bool _stored_password_known() const;
    void _on_stored_password_known();
    Scheduler _schedule;
    std::unique_ptr<RemarkableSyncManager> _probe_manager;
    int _device_probes_out = 0;
    desktop::PendingAutoSync _pending_auto_sync;
    // The status line shows an attached tablet chosen before the stored password was known.
    bool _status_waits_for_password = false;
    std::optional<std::string> _shown_connection_info;
    // Stopped first (by the destructor), before anything its probes use.
    std::unique_ptr<SerialWorker> _probe_worker;
};

}  // namespace orvela::app
