// The tray icon with its three looks and its menu; the command queue that the menu fills and
// the window thread empties every 100 ms; hiding, showing and quitting; the Help box.
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

#include <stdexcept>

#include "app/remarkable_planner_app.h"
#include "core/desktop/single_instance_rule.h"
#include "core/desktop/tray_images.h"
#include "core/desktop/tray_state.h"

namespace orvela::app {

namespace {

using desktop::TrayCommand;

// _process_command_queue waits this long between two passes, so a tray command takes effect up to
// about 100 ms after the click.
constexpr int COMMAND_POLL_MS = 100;
constexpr int MENU_REFRESH_MS = 100;
constexpr int NUDGE_DELAY_MS = 50;
constexpr int NUDGE_BACK_MS = 10;
constexpr int NUDGE_PIXELS = 5;

// Throws instead of returning an empty icon, so that _setup_system_tray drops the tray altogether
// rather than showing one without a picture.
QIcon load_tray_image(const std::filesystem::path& file) {
    const QPixmap image(QString::fromStdString(file.string()));
    if (image.isNull())
        throw std::runtime_error("cannot read " + file.string());
    QIcon icon(image);
#ifdef Q_OS_MACOS
    // A template image: the menu bar draws it from its transparency in its own colour, so it
    // suits light and dark menu bars.
    icon.setIsMask(true);
#endif
    return icon;
}

}  // namespace

// Loads the images, builds the menu and then the icon; an exception on the way ends in
// without_tray. Afterwards tray_icon is either ready or null, and the other tray methods test it
// before they touch the icon.
void RemarkablePlannerApp::_setup_system_tray() {
    // Without a tray icon nothing could bring a hidden window back.
    const auto without_tray = [this](const std::string& warning) {
        _log(warning, LogLevel::Warning);
        // The icon goes before the menu because it keeps a plain pointer to it from
        // setContextMenu, which does not take ownership.
        tray_icon.reset();
        tray_menu.reset();
        // The actions belong to the menu and were deleted with it.
        tray_show_action = tray_hide_action = tray_auto_sync_action = tray_quit_action = nullptr;
        if (minimize_to_tray_button) {
            minimize_to_tray_button->hide();
            // The button is deleted once control is back in the event loop; clearing the pointer
            // at once keeps later code from using it.
            minimize_to_tray_button->deleteLater();
            minimize_to_tray_button = nullptr;
        }
        // This matters when _show_at_start found a tray and left the window hidden, but the setup
        // failed afterwards, for example on an unreadable image.
        if (_hidden_at_start && !root->isVisible()) {
            _log("Window shown: started hidden, but there is no tray icon to bring it back");
            root->show();
        }
    };
    try {
        const desktop::TrayImageLookup found = desktop::find_tray_images(_program_folder);
        if (!found.images) {
            without_tray(found.warning);
            return;
        }
        tray_icon_image = load_tray_image(found.images->normal);
        // When the lookup names the normal file for this look too, the loaded icon is shared
        // instead of reading the file again.
        tray_icon_sync_image = found.images->syncing == found.images->normal
                                   ? tray_icon_image
                                   : load_tray_image(found.images->syncing);
        tray_icon_success_image = found.images->success == found.images->normal
                                      ? tray_icon_image
                                      : load_tray_image(found.images->success);
        if (!_force_tray && !QSystemTrayIcon::isSystemTrayAvailable())
            throw std::runtime_error("no system tray is available");

        tray_menu = std::make_unique<QMenu>();
        tray_menu->setObjectName(QStringLiteral("tray_menu"));
        tray_menu->setAccessibleName(QStringLiteral("Orvela tray menu"));
        const auto add = [this](const char* text, TrayCommand command) {
            QAction* action = tray_menu->addAction(QString::fromUtf8(text));
            action->setObjectName(QString::fromUtf8(desktop::command_text(command)));
            return action;
        };
        tray_show_action = add("Show Window", TrayCommand::ShowWindow);
        tray_hide_action = add("Hide to Tray", TrayCommand::HideWindow);
        tray_menu->addSeparator();
        tray_auto_sync_action = add("Auto-sync", TrayCommand::ToggleAutoSync);
        // A click flips the mark at once, before the command is taken from the queue.
        // _safe_update_tray_menu later sets it from auto_sync_enabled, which is the value that
        // counts.
        tray_auto_sync_action->setCheckable(true);
        tray_auto_sync_action->setChecked(auto_sync_enabled);
        tray_menu->addSeparator();
        tray_quit_action = add("Quit", TrayCommand::Quit);
        // The menu only marks this item as its default; the activated handler below is what makes
        // a click on the icon run it.
        tray_menu->setDefaultAction(tray_show_action);

        // The lambdas read tray_icon when clicked, not now, while it is still null. With `_events`
        // as context they run on its thread and are disconnected when it is destroyed.
        QObject::connect(tray_show_action, &QAction::triggered, &_events,
                         [this] { _show_window(tray_icon.get(), tray_show_action); });
        QObject::connect(tray_hide_action, &QAction::triggered, &_events,
                         [this] { _hide_window(tray_icon.get(), tray_hide_action); });
        QObject::connect(tray_auto_sync_action, &QAction::triggered, &_events, [this] {
            _toggle_autosync_from_tray(tray_icon.get(), tray_auto_sync_action);
        });
        QObject::connect(tray_quit_action, &QAction::triggered, &_events,
                         [this] { _quit_app(tray_icon.get(), tray_quit_action); });
        // The check mark is read again whenever the menu opens and whenever the window's own
        // auto-sync box changes.
        QObject::connect(tray_menu.get(), &QMenu::aboutToShow, &_events,
                         [this] { _safe_update_tray_menu(); });
        QObject::connect(auto_sync_var, &QCheckBox::toggled, &_events,
                         [this] { _safe_update_tray_menu(); });

        tray_icon = std::make_unique<QSystemTrayIcon>();
        tray_icon->setObjectName(QString::fromUtf8(desktop::TRAY_ICON_ID));
        tray_icon->setContextMenu(tray_menu.get());
        QObject::connect(
            tray_icon.get(), &QSystemTrayIcon::activated, &_events,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A click on the icon runs the default item.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    _show_window(tray_icon.get(), tray_show_action);
            });
        // Needs tray_icon to exist, as the call does nothing without it, and comes before show()
        // so that the icon never appears without an image.
        _set_tray_icon_state("default");
        tray_icon->show();
        _log("\u2713 System tray icon started");
    } catch (const std::exception& error) {
        without_tray(std::string("\u26A0 Failed to setup system tray: ") + error.what());
    }
}

// May be called from any thread: off the window thread it queues itself there with its own copy of
// the text and returns before the look has changed.
void RemarkablePlannerApp::_set_tray_icon_state(const std::string& state) {
    if (QThread::currentThread() != _events.thread()) {
        // Widgets belong to the window thread.
        QMetaObject::invokeMethod(
            &_events, [this, state] { _set_tray_icon_state(state); }, Qt::QueuedConnection);
        return;
    }
    if (!tray_icon)
        return;
    const desktop::TrayState look = desktop::tray_state_from_text(state);
    switch (look) {
        case desktop::TrayState::Syncing:
            tray_icon->setIcon(tray_icon_sync_image);
            break;
        case desktop::TrayState::Success:
            tray_icon->setIcon(tray_icon_success_image);
            break;
        case desktop::TrayState::Default:
            tray_icon->setIcon(tray_icon_image);
            break;
    }
    tray_icon->setToolTip(QString::fromStdString(desktop::tray_title(look)));
}

// False gives the default look, not the success one.
void RemarkablePlannerApp::_set_tray_icon_syncing(bool syncing) {
    _set_tray_icon_state(syncing ? "syncing" : "default");
}

void RemarkablePlannerApp::_safe_update_tray_menu() {
    if (!tray_icon || !tray_icon->isVisible() || !tray_auto_sync_action)
        return;
    // setChecked emits toggled but not triggered, so correcting the mark does not queue another
    // ToggleAutoSync.
    tray_auto_sync_action->setChecked(auto_sync_enabled);
}

// Like the other menu handlers it only queues a command; _process_command_queue does the work on
// the window. The arguments are not used.
void RemarkablePlannerApp::_show_window(QSystemTrayIcon*, QAction*) {
    command_queue.put(TrayCommand::ShowWindow);
}

void RemarkablePlannerApp::_show_for_second_start() {
    _log(std::string(desktop::SHOWN_BY_SECOND_START_LINE));
    command_queue.put(TrayCommand::ShowWindow);
}

// Makes the same tray test as _setup_system_tray. Since the setup can still fail for other
// reasons, _hidden_at_start records the choice so that without_tray can show the window after all.
void RemarkablePlannerApp::_show_at_start(bool hidden) {
    if (!hidden) {
        root->show();
        return;
    }
    if (_force_tray || QSystemTrayIcon::isSystemTrayAvailable()) {
        _hidden_at_start = true;
        _log("Started hidden to the tray");
        return;
    }
    _log("Window shown: started hidden, but no system tray is available to bring it back");
    root->show();
}

// The icon argument only tells who asks: null means hide now, anything else goes through the
// queue.
void RemarkablePlannerApp::_hide_window(QSystemTrayIcon* icon, QAction*) {
    if (icon == nullptr) {
        root->hide();  // the window's own button: at once
        return;
    }
    command_queue.put(TrayCommand::HideWindow);
}

void RemarkablePlannerApp::_toggle_autosync_from_tray(QSystemTrayIcon*, QAction*) {
    command_queue.put(TrayCommand::ToggleAutoSync);
}

void RemarkablePlannerApp::_quit_app(QSystemTrayIcon*, QAction*) {
    // Set before the command is queued, because _process_command_queue stops polling only when it
    // has taken Quit and finds this flag set.
    is_quitting = true;
    if (tray_icon)
        tray_icon->hide();  // leaves the tray at once
    command_queue.put(TrayCommand::Quit);
    // A start that failed before the queue was polled still quits.
    if (!_polling_commands)
        _process_command_queue();
}

// Empties the queue and then schedules its own next pass, so one first call keeps it going.
// Another direct call while it polls would start a second chain of timers; _quit_app checks
// _polling_commands to avoid that.
void RemarkablePlannerApp::_process_command_queue() {
    _polling_commands = true;
    bool took_quit = false;
    for (const TrayCommand command : command_queue.take_all()) {
        switch (command) {
            case TrayCommand::ShowWindow: {
                // show() alone would leave a minimized window minimized.
                if (root->isMinimized())
                    root->showNormal();
                else
                    root->show();
                root->raise();
                root->activateWindow();
                // Some window managers raise a window only when it moves.
                QTimer::singleShot(NUDGE_DELAY_MS, &_events, [this] {
                    // The position is read when the timer fires and restored as an absolute point:
                    // a window at (200, 100) moves to (205, 105) and 10 ms later back to (200,
                    // 100).
                    const QPoint at = root->pos();
                    root->move(at + QPoint(NUDGE_PIXELS, NUDGE_PIXELS));
                    QTimer::singleShot(NUDGE_BACK_MS, &_events, [this, at] { root->move(at); });
                });
                break;
            }
            case TrayCommand::HideWindow:
                root->hide();
                break;
            case TrayCommand::ToggleAutoSync: {
                auto_sync_enabled = !auto_sync_enabled;
                {
                    // The box's own handler would log a second line.
                    const QSignalBlocker quiet(auto_sync_var);
                    // The blocker also silences the connection that refreshes the menu's check
                    // mark, which is why a refresh is scheduled separately below.
                    auto_sync_var->setChecked(auto_sync_enabled);
                }
                try {
                    // A failed save is only logged: auto_sync_enabled and the box keep the new
                    // value.
                    config->set("auto_sync_on_connect", auto_sync_enabled);
                } catch (const std::exception& error) {
                    _log(std::string("\u2717 Could not save settings: ") + error.what(),
                         LogLevel::Error);
                }
                if (tray_icon && tray_icon->isVisible())
                    QTimer::singleShot(MENU_REFRESH_MS, &_events,
                                       [this] { _safe_update_tray_menu(); });
                _log(desktop::auto_sync_from_tray_line(auto_sync_enabled));
                break;
            }
            case TrayCommand::Quit:
                took_quit = true;
                if (error_box)
                    error_box->close();
                // quit() does not leave this loop, so commands after Quit in the same batch are
                // still carried out.
                QCoreApplication::quit();
                break;
        }
    }
    // No further pass is scheduled after quitting; otherwise the next one is due in 100 ms, even
    // when the queue was empty.
    if (!(took_quit && is_quitting))
        QTimer::singleShot(COMMAND_POLL_MS, &_events, [this] { _process_command_queue(); });
}

// Keeps to one Help box: while one is open, asking again only brings it to the front.
void RemarkablePlannerApp::_show_help() {
    if (help_box) {
        help_box->raise();
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Orvela Help"),
                        QString::fromStdString(desktop::help_text()), QMessageBox::Ok, root);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Set before show(), since a change of modality has no effect on a visible window. With show()
    // instead of exec() the call returns at once and the planner window stays usable.
    box->setWindowModality(Qt::NonModal);
    box->show();
    help_box = box;
}

}  // namespace orvela::app
