// The window's file, folder and colour dialogs, replaceable so that tests can answer them.
#pragma once

#include <QColor>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace orvela::app {

struct Dialogs {
    // "Select Calendar File": the picked file, nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(QWidget* parent)> open_calendar_file;
    // "Choose Event Color", opened at `initial`: the picked colour, nothing when cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> choose_color;
    // "Select Output Folder", opened in `start`: the picked folder, nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> choose_folder;
    // An information box with an OK button; the window goes on while it is up.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_info;
};

// The toolkit's own dialogs.
Dialogs standard_dialogs();

}  // namespace orvela::app
