#include "app/remarkable_planner_app.h"

#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QTimer>

#include <iostream>
#include <stdexcept>

#include "core/desktop/calendar_list.h"
#include "core/desktop/local_time_zone.h"
#include "core/desktop/window_start.h"

namespace orvela::app {

namespace {

constexpr int DEFERRED_START_MS = 100;
constexpr int HEAVY_START_MS = 50;
constexpr int MINIMUM_WIDTH = 800;
constexpr int MINIMUM_HEIGHT = 700;

}  // namespace

RemarkablePlannerApp::RemarkablePlannerApp(QMainWindow* root_window, AppOptions options,
                                           Dialogs dialogs)
    : root(root_window),
      _clock(options.clock ? std::move(options.clock) : system_clock()),
      _program_folder(std::move(options.program_folder)),
      _log_to_stdout(options.log_to_stdout),
      _tablet_endpoint(std::move(options.tablet_endpoint)),
      _dialogs(std::move(dialogs)),
      _schedule(std::move(options.schedule)) {
    root->setWindowTitle(QStringLiteral("Orvela"));
    _set_window_icon();
    config = std::make_unique<ConfigManager>(options.config_file, std::move(options.credentials),
                                             _clock);
    const desktop::WindowSize size = desktop::window_size_at_start(*config);
    root->resize(size.width, size.height);
    root->setMinimumSize(MINIMUM_WIDTH, MINIMUM_HEIGHT);

    dark_mode = desktop::dark_mode_at_start(*config);
    _styles.apply(dark_mode);
    apply_appearance(dark_mode);

    _force_tray = options.force_tray;
    _local_time_zone = options.local_time_zone ? std::move(*options.local_time_zone)
                                               : desktop::get_local_timezone();
    _password_worker = std::make_unique<SerialWorker>(1);
    _create_widgets();
    _events.watch_close(root, [this] { _on_window_close(); });
#ifdef Q_OS_MACOS
    QAction* help =
        root->menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("Orvela Help"));
    help->setObjectName(QStringLiteral("help"));
    QObject::connect(help, &QAction::triggered, &_events, [this] { _show_help(); });
#endif
    QTimer::singleShot(DEFERRED_START_MS, &_events, [this] { _deferred_init(); });
}

RemarkablePlannerApp::~RemarkablePlannerApp() {
    // Workers first: they may still queue lines to the window while they end. A run ends at its
    // next step (an upload that has begun is finished first).
    _stop_run = true;
    if (_run_thread.joinable())
        _run_thread.join();
    if (_calendar_test_thread.joinable())
        _calendar_test_thread.join();
    _password_worker.reset();
    _probe_worker.reset();
}

void RemarkablePlannerApp::_deferred_init() {
    _show_loading_indicator();
    // The line above is drawn before the window thread gets busy with the components.
    QTimer::singleShot(HEAVY_START_MS, &_events, [this] { _load_heavy_dependencies(); });
}

void RemarkablePlannerApp::_show_loading_indicator() {
    _log("Loading dependencies...");
}

void RemarkablePlannerApp::_load_heavy_dependencies() {
    try {
        calendar_fetcher = std::make_unique<CalendarFetcher>(std::nullopt, _clock);
        const std::optional<ConfigValue> folder = config->get("sync_folder");
        std::filesystem::path sync_folder = config->config_dir();
        if (folder && !folder->is_null())
            sync_folder = folder->is_string() ? folder->get<std::string>() : folder->dump();
        // The tablet's host key is kept beside the settings, where orvela-cli keeps it too.
        sync_manager = std::make_unique<RemarkableSyncManager>(
            sync_folder, _tablet_endpoint, config->config_dir() / "known_hosts");
        _make_device_probes(sync_folder);
        _load_calendars();
        _setup_system_tray();
        _start_usb_monitoring();
        _process_command_queue();
        _hide_loading_indicator();
    } catch (const std::exception& error) {
        _show_initialization_error(error.what());
    }
}

void RemarkablePlannerApp::_hide_loading_indicator() {
    // Once the device monitor's first probe has answered, so that its lines come before.
    _after_device_probes([this] {
        _log("\u2713 Ready!", LogLevel::Success);
        _check_device_status(false);
        _check_device_at_start();
        root->raise();
        root->activateWindow();
    });
}

void RemarkablePlannerApp::_show_initialization_error(const std::string& error) {
    _log("\u2717 Initialization error: " + error, LogLevel::Error);
    root->raise();
    // Not modal: the main window stays usable and can be closed while the box is up.
    auto* box = new QMessageBox(
        QMessageBox::Critical, QStringLiteral("Initialization Error"),
        QStringLiteral("Failed to load dependencies: %1").arg(QString::fromStdString(error)),
        QMessageBox::Ok, root);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    error_box = box;
}

void RemarkablePlannerApp::_set_window_icon() {
    try {
        const desktop::ResourceFolders folders = desktop::resource_folders(_program_folder);
        const std::filesystem::path png = folders.icon / "icon.png";
        if (!std::filesystem::exists(png)) {
            std::cout << "Warning: Icon not found at " << png.string() << std::endl;
            return;
        }
        std::filesystem::path chosen = png;
#ifdef Q_OS_WIN
        if (std::filesystem::exists(folders.icon / "icon.ico"))
            chosen = folders.icon / "icon.ico";
#endif
        const QIcon icon(QString::fromStdString(chosen.string()));
        if (icon.isNull() || icon.availableSizes().isEmpty())
            throw std::runtime_error("cannot read " + chosen.string());
        root->setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    } catch (const std::exception& error) {
        std::cout << "Warning: Could not set window icon: " << error.what() << std::endl;
    }
}

void RemarkablePlannerApp::_on_window_close() {
    // The close button quits in every state (it does not hide to the tray), also when the start
    // failed before the command queue was polled.
    if (is_quitting)
        return;  // quitting closes the windows, this one again among them
    _quit_app();
}

std::string RemarkablePlannerApp::status_var() const {
    return _status_text;
}

std::string RemarkablePlannerApp::last_sync_var() const {
    return _last_sync_text;
}

void RemarkablePlannerApp::_set_status(const std::string& text, const char* color) {
    _status_text = text;
    status_label->setText(QString::fromStdString(text));
    status_label->setAccessibleName(status_label->text());
    status_label->setStyleSheet(label_style(same_color(color), dark_mode));
}

void RemarkablePlannerApp::_set_last_sync_text(const std::string& text) {
    _last_sync_text = text;
    last_sync_label->setText(QString::fromStdString(text));
    last_sync_label->setAccessibleName(last_sync_label->text());
}

}  // namespace orvela::app
