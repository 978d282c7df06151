// The Settings panel's behaviour: the hour pickers, saving every setting, the output folder.
#include <QDir>

#include <filesystem>

#include "app/remarkable_planner_app.h"
#include "core/desktop/hour_text.h"
#include "core/utils/home_folder.h"

namespace orvela::app {

namespace {

// Replaces a combo's list and its text. The text is set last because the first item added to an
// empty combo becomes current and would overwrite it. setEditText only works on an editable combo.
void set_options(QComboBox* combo, const std::vector<std::string>& options,
                 const std::string& text) {
    combo->clear();
    for (const std::string& option : options)
        combo->addItem(QString::fromStdString(option));
    combo->setEditText(QString::fromStdString(text));
}

}  // namespace

std::string RemarkablePlannerApp::start_hour_var() const {
    return start_combo->currentText().toStdString();
}

std::string RemarkablePlannerApp::end_hour_var() const {
    return end_combo->currentText().toStdString();
}

std::string RemarkablePlannerApp::_format_hour(int hour) const {
    return desktop::format_hour(hour, use_24hr_var->isChecked());
}

// Takes both pickers' current texts and rewrites the end picker alone. Without a choice the end
// list and text stay as they are.
void RemarkablePlannerApp::_update_end_hour_options() {
    const std::optional<desktop::DayEndChoice> choice = desktop::update_end_hour_options(
        start_hour_var(), end_hour_var(), use_24hr_var->isChecked());
    if (!choice)
        return;
    set_options(end_combo, choice->options, choice->end_text);
}

// The end picker is brought up to date first, because _save_settings reads the widgets: saved the
// other way round, the old end hour would be stored.
void RemarkablePlannerApp::_on_start_hour_change() {
    _update_end_hour_options();
    _save_settings();
}

void RemarkablePlannerApp::_on_24hr_toggle() {
    // Both hours keep their values; only their form changes. An hour that cannot be read
    // leaves both lists as they are.
    const std::optional<desktop::HourPickers> pickers =
        desktop::switch_hour_form(start_hour_var(), end_hour_var(), use_24hr_var->isChecked());
    // Leaving here skips the save as well.
    if (!pickers)
        return;
    // Both pickers are rewritten before the save, so the hour texts it reads are in the form the
    // 24-hour box now states.
    set_options(start_combo, pickers->start_options, pickers->start_text);
    set_options(end_combo, pickers->end.options, pickers->end.end_text);
    _save_settings();
}

// A snapshot of the widgets, so it belongs on the window thread. Hours go out as the text shown,
// together with the 24-hour box; nothing is parsed or checked here.
desktop::SettingsForm RemarkablePlannerApp::_settings_form() const {
    desktop::SettingsForm form;
    form.year = year_var->currentText().toStdString();
    form.start_hour = start_hour_var();
    form.end_hour = end_hour_var();
    form.timezone = timezone_var->currentText().toStdString();
    form.show_todos = show_todos_var->isChecked();
    form.week_starts_sunday = week_starts_sunday_var->isChecked();
    form.use_24hr_clock = use_24hr_var->isChecked();
    form.show_sync_success_message = show_sync_success_var->isChecked();
    form.full_width_events = full_width_events_var->isChecked();
    form.daily_note_pages = daily_note_pages_var->currentText().toStdString();
    form.sync_folder = folder_var->text().toStdString();
    form.pdf_filename = filename_var->text().toStdString();
    form.auto_sync_on_connect = auto_sync_var->isChecked();
    return form;
}

// Failure comes in two ways, a false result or an exception; the exception becomes an error line
// and false, so none leaves through the Qt handlers that call this. _prepare_run starts no run on
// false.
bool RemarkablePlannerApp::_save_settings() {
    try {
        return desktop::save_settings(*config, _settings_form());
    } catch (const std::exception& error) {
        _log(std::string("\u2717 Could not save settings: ") + error.what(), LogLevel::Error);
        return false;
    }
}

void RemarkablePlannerApp::_browse_folder() {
    // Calling an empty std::function throws, so a Dialogs without this entry makes the button do
    // nothing.
    if (!_dialogs.choose_folder)
        return;
    std::error_code error;
    const std::filesystem::path typed = folder_var->text().toStdString();
    // With the error_code overload a path that cannot be examined counts as no directory and does
    // not throw. An empty field or a folder that has been deleted therefore opens the dialog in
    // Documents under the home folder.
    const std::filesystem::path start =
        !typed.empty() && std::filesystem::is_directory(typed, error) ? typed
                                                                      : home_folder() / "Documents";
    const std::optional<QString> picked =
        _dialogs.choose_folder(root, QString::fromStdString(start.string()));
    if (!picked)
        return;
    // The field must change before the save, which takes the folder from it.
    folder_var->setText(*picked);
    _save_settings();
    _log("Output folder changed to: " + picked->toStdString());
}

}  // namespace orvela::app
