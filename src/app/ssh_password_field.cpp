// The SSH password field. The credential store may take long to answer (a locked or hung
// keyring), so the first read and every save run on one worker, in order, never on the window
// thread; of the saves waiting, only the newest text is written.
#include <QMetaObject>

#include "app/remarkable_planner_app.h"

namespace orvela::app {

void RemarkablePlannerApp::_start_password_read() {
    _password_worker->submit([this] {
        std::optional<std::string> password;
        try {
            const std::optional<ConfigValue> stored = config->get(SSH_PASSWORD_KEY);
            if (stored && stored->is_string())
                password = stored->get<std::string>();
        } catch (const std::exception& error) {
            _log(std::string("\u26A0 Could not read the stored SSH password: ") + error.what(),
                 LogLevel::Warning);
        }
        QMetaObject::invokeMethod(
            &_events, [this, password] { _on_password_read(password); }, Qt::QueuedConnection);
    });
}

void RemarkablePlannerApp::_on_password_read(std::optional<std::string> password) {
    _password_loaded = true;
    // What the user typed meanwhile wins over what was stored.
    if (!_password_edited && password)
        password_entry->setText(QString::fromStdString(*password));
    _on_stored_password_known();
}

void RemarkablePlannerApp::_on_password_edited() {
    _password_edited = true;
    _save_ssh_password();
}

void RemarkablePlannerApp::_save_ssh_password() {
    {
        std::lock_guard lock(_password_mutex);
        _pending_password = password_entry->text().toStdString();
    }
    _password_worker->submit([this] {
        std::optional<std::string> newest;
        {
            std::lock_guard lock(_password_mutex);
            newest.swap(_pending_password);
        }
        if (!newest)
            return;  // an earlier task already wrote the newest text
        try {
            config->set(SSH_PASSWORD_KEY, *newest);
        } catch (const std::exception& error) {
            _log(std::string("\u26A0 Could not store the SSH password: ") + error.what(),
                 LogLevel::Warning);
        }
    });
}

}  // namespace orvela::app
