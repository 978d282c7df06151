#include "app/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>

namespace orvela::app {

Dialogs standard_dialogs() {
    Dialogs dialogs;
    dialogs.open_calendar_file = [](QWidget* parent) -> std::optional<std::filesystem::path> {
        const QString file =
            QFileDialog::getOpenFileName(parent, QStringLiteral("Select Calendar File"), QString(),
                                         QStringLiteral("Calendar files (*.ics);;All files (*.*)"));
        if (file.isEmpty())
            return std::nullopt;
        return std::filesystem::path(file.toStdString());
    };
    dialogs.choose_color = [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
        const QColor picked =
            QColorDialog::getColor(initial, parent, QStringLiteral("Choose Event Color"));
        if (!picked.isValid())
            return std::nullopt;
        return picked;
    };
    dialogs.choose_folder = [](QWidget* parent, const QString& start) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(
            parent, QStringLiteral("Select Output Folder"), start);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
    return dialogs;
}

}  // namespace orvela::app
