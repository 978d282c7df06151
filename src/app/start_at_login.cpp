/*
 * Adds or removes the user's login entry and keeps the entry, the check box and the stored setting
 * in step. The body of set_start_at_login() is chosen at compile time: on Windows it edits a
 * registry value, elsewhere it writes or deletes a file through the helpers above it.
 * _toggle_start_at_login() changes the system first and the setting second, and takes back what
 * was done when a step fails.
 */
#include "app/start_at_login.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "app/remarkable_planner_app.h"
#include "core/desktop/autostart_entry.h"
#include "core/utils/home_folder.h"

namespace orvela::app {

namespace {

#if !defined(Q_OS_WIN)
// Written beside its place and renamed over it, so that a login never reads half an entry.
std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return "cannot create " + path.parent_path().string() + ": " + error.message();
    // The ending goes after the whole name, in the same folder: app.orvela.Orvela.plist is first
    // written as app.orvela.Orvela.plist.part. Staying in one folder lets the rename replace the
    // old entry in a single step.
    const std::filesystem::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed by hand before the check, because a full disk may only show when the buffered
        // text is flushed.
        out.close();
        if (!out) {
            std::filesystem::remove(part, error);
            return "cannot write " + part.string();
        }
    }
    std::filesystem::rename(part, path, error);
    if (error) {
        // A second error code keeps the reason for the failed rename from being overwritten by the
        // clean-up.
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return "cannot write " + path.string() + ": " + error.message();
    }
    return std::nullopt;
}

std::optional<std::string> remove_file(const std::filesystem::path& path) {
    std::error_code error;
    // A missing file sets no error here, so it counts as removed.
    std::filesystem::remove(path, error);
    if (error)
        return "cannot remove " + path.string() + ": " + error.message();
    return std::nullopt;
}
#endif

#if defined(Q_OS_MACOS)
// Escapes in a single pass, so the ampersands it adds are not escaped again: R&D becomes R&amp;D.
// Quotes stay as they are, since the text goes between tags and not into an attribute.
std::string xml_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
#endif

}  // namespace

std::optional<std::string> set_start_at_login(bool enabled, const std::filesystem::path& program) {
#if defined(Q_OS_WIN)
    QSettings run(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
        QSettings::NativeFormat);
    if (enabled) {
        // The quotes keep a path with spaces together as one program name. Both values go into one
        // arg() call, so a percent sign and digit within the path are not taken for a placeholder.
        run.setValue(QStringLiteral("Orvela"),
                     QStringLiteral("\"%1\" %2")
                         .arg(QString::fromStdWString(program.native()),
                              QString::fromUtf8(desktop::HIDDEN_START_OPTION)));
    } else {
        run.remove(QStringLiteral("Orvela"));
    }
    // QSettings may put off its writes; syncing first makes status() tell whether this change went
    // through.
    run.sync();
    if (run.status() != QSettings::NoError)
        return std::string("cannot change the Run key of the registry");
    return std::nullopt;
#elif defined(Q_OS_MACOS)
    const std::filesystem::path agent =
        home_folder() / "Library" / "LaunchAgents" / "app.orvela.Orvela.plist";
    if (!enabled)
        return remove_file(agent);
    // Program and option are separate entries of the argument array, so the path needs XML
    // escaping but no quoting for spaces.
    return write_whole_file(agent,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                            "<plist version=\"1.0\">\n<dict>\n"
                            "  <key>Label</key>\n  <string>app.orvela.Orvela</string>\n"
                            "  <key>ProgramArguments</key>\n  <array>\n"
                            "    <string>" +
                                xml_text(program.string()) + "</string>\n    <string>" +
                                desktop::HIDDEN_START_OPTION +
                                "</string>\n  </array>\n"
                                "  <key>RunAtLoad</key>\n  <true/>\n"
                                "</dict>\n</plist>\n");
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // getenv gives null for an unset variable, which must not be turned into a string, so unset is
    // passed on as empty text.
    const std::filesystem::path entry =
        desktop::autostart_entry_path(xdg != nullptr ? xdg : "", home_folder());
    if (!enabled)
        return remove_file(entry);
    return write_whole_file(entry, desktop::autostart_entry_text(program));
#endif
}

void RemarkablePlannerApp::_toggle_start_at_login() {
    const bool enabled = start_at_login_var->isChecked();
    // Without the blocker, setChecked would send `toggled` and run this method again for the
    // opposite state.
    const auto undo_box = [this, enabled] {
        // The box shows what is in place; putting it back is no new request.
        const QSignalBlocker quiet(start_at_login_var);
        start_at_login_var->setChecked(!enabled);
    };
    const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
    if (const std::optional<std::string> failure = set_start_at_login(enabled, program)) {
        _log(std::string("\u2717 Could not ") + (enabled ? "enable" : "disable") +
                 " start at login: " + *failure,
             LogLevel::Error);
        undo_box();
        return;
    }
    try {
        config->set("start_at_login", enabled);
    } catch (const std::exception& error) {
        _log(std::string("\u2717 Could not save settings: ") + error.what(), LogLevel::Error);
        // The entry has already changed, so it is turned back to match the setting that could not
        // be stored. The result is ignored, as the failure is already in the log.
        set_start_at_login(!enabled, program);
        undo_box();
        return;
    }
    _log(enabled ? "Start at login enabled" : "Start at login disabled");
}

}  // namespace orvela::app
