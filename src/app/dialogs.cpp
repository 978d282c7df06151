/*
 * Builds a Dialogs value whose four functions call Qt's own dialogs. The three pickers block the
 * caller until their dialog closes, then turn Qt's cancelled result, an empty string or an invalid
 * colour, into nullopt, so callers test the optional and not the value. The message box is the
 * exception: it returns at once and lives on by itself.
 */
#include "app/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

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
    dialogs.show_info = [](QWidget* parent, const QString& title, const QString& text) {
        // On the heap because show() does not wait: a local box would be destroyed as this lambda
        // returns. Closing it deletes it, and so does a parent that goes first.
        auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    return dialogs;
}

}  // namespace orvela::app
