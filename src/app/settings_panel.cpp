// The Settings panel: year, day start and end, time zone and clock form, output folder and
// name, and the layout boxes.
#include <QGridLayout>
#include <QHBoxLayout>

#include <chrono>

#include "app/remarkable_planner_app.h"
#include "core/desktop/friendly_time.h"
#include "core/desktop/hour_text.h"

namespace orvela::app {

namespace {

constexpr int COMBO_WIDTH = 80;
constexpr int ZONE_COMBO_WIDTH = 154;
constexpr int NOTE_COMBO_WIDTH = 60;
constexpr int FIELD_WIDTH = 260;
constexpr int MIDDLE_LABEL_WIDTH = 70;
constexpr int LEFT_COLUMN_WIDTH = 165;
constexpr int RIGHT_COLUMN_WIDTH = 230;
constexpr int ROW_GAP = 4;
// The values are matched to the fields of ButtonLook by position, so a new or moved field there
// changes what these mean.
constexpr ButtonLook FOLDER_BUTTON_LOOK{{"#E5E5E5", "#444444"},
                                        {"#DADADA", "#555555"},
                                        {"#666666", "#AAAAAA"},
                                        TRANSPARENT,
                                        0,
                                        12,
                                        true,
                                        6};

// Copies the choices into strings that the caller owns, through the vector's iterator-pair
// constructor. It accepts tables of differing types, as long as a std::string can be constructed
// from an element.
std::vector<std::string> texts_of(auto choices) {
    return {choices.begin(), choices.end()};
}

// A label, its control right beside it, for the middle and right columns.
QHBoxLayout* labelled_row(QLabel* label, QWidget* control, int gap) {
    // The row is made without a parent; the caller has to add it to a layout, which then owns it.
    // Callers may append more items first, as the three middle rows do.
    auto* row = new QHBoxLayout();
    // With the automatic spacing off, the gaps in a row are exactly the ones added by hand.
    row->setSpacing(0);
    row->addWidget(label);
    row->addSpacing(gap);
    row->addWidget(control);
    return row;
}

}  // namespace

// Creates the controls with their stored values first and connects their signals last, so that
// filling in the panel does not run a save. The caller gets the finished panel and has to place it
// in the window.
QWidget* RemarkablePlannerApp::_create_settings_panel() {
    // A calendar date is made from whole days, so the time of day is floored off first: 23:30 on
    // 31 December 2025 gives 2025.
    const int current_year =
        static_cast<int>(std::chrono::year_month_day(
                             std::chrono::floor<std::chrono::days>(desktop::local_now(*_clock)))
                             .year());
    // Read once, so that all the controls below start from the same snapshot of the settings.
    const desktop::SettingsForm form =
        desktop::settings_form_from_store(*config, _local_time_zone, current_year);

    QVBoxLayout* body = nullptr;
    // _make_panel hands back the inner layout through `body`, which is null until this call.
    QFrame* panel = _make_panel(QString(), &body);
    auto* columns = new QHBoxLayout();
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    body->addLayout(columns);

    // Title, then the left and middle columns below it.
    auto* left_block = new QVBoxLayout();
    left_block->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Settings"));
    // The style is given as a function of `dark`, not as finished text, so that it can be worked
    // out again for either theme.
    _styles.add(title, [](bool dark) {
        return label_style({"#444444", "#FFFFFF"}, dark, 16, true);
    });
    auto* title_row = new QHBoxLayout();
    title_row->setContentsMargins(15, 15, 15, 5);
    title_row->addWidget(title);
    left_block->addLayout(title_row);
    auto* below_title = new QHBoxLayout();
    below_title->setContentsMargins(15, 0, 15, 15);
    below_title->setSpacing(15);
    left_block->addLayout(below_title);
    // Only this block has a stretch factor, so extra window width goes here and the right column
    // keeps its size.
    columns->addLayout(left_block, 1);

    // Left column: Year, Day Start, Day End.
    use_24hr_var = _make_check(form.use_24hr_clock);
    year_var = _make_combo(COMBO_WIDTH, texts_of(desktop::YEAR_CHOICES), form.year);
    // The hours are listed in the stored clock form, the one the 24-hour box also starts with, so
    // the list and the box agree.
    start_combo =
        _make_combo(COMBO_WIDTH, desktop::hour_options(form.use_24hr_clock), form.start_hour);
    // Starts with an empty list and only the stored end hour as its value; no choices are added in
    // this method.
    end_combo = _make_combo(COMBO_WIDTH, {}, form.end_hour);
    auto* left = new QGridLayout();
    left->setHorizontalSpacing(10);
    left->setVerticalSpacing(ROW_GAP);
    // The label column gets what the combo and the gap leave of the left column: 165 - 80 - 10 =
    // 75 pixels.
    left->setColumnMinimumWidth(0, LEFT_COLUMN_WIDTH - COMBO_WIDTH - 10);
    // The table copies the pointers, so the three combo boxes have to be created before it.
    const std::pair<const char*, QComboBox*> left_rows[] = {
        {"Year:", year_var}, {"Day Start:", start_combo}, {"Day End:", end_combo}};
    int row_index = 0;
    for (const auto& [text, combo] : left_rows) {
        left->addWidget(_make_label(QString::fromUtf8(text), combo), row_index, 0, Qt::AlignLeft);
        left->addWidget(combo, row_index, 1, Qt::AlignRight);
        ++row_index;
    }
    // After the loop row_index is 3: an empty fourth row takes the spare height and keeps rows 0
    // to 2 together at the top.
    left->setRowStretch(row_index, 1);
    below_title->addLayout(left);

    // Middle column: Timezone and the clock form, Output, Name.
    timezone_var =
        _make_combo(ZONE_COMBO_WIDTH, texts_of(desktop::TIME_ZONE_CHOICES), form.timezone);
    folder_var = new QLineEdit(QString::fromStdString(form.sync_folder));
    folder_var->setFixedWidth(FIELD_WIDTH);
    folder_var->setPlaceholderText(QStringLiteral("Output folder"));
    _styles.add(folder_var, field_style);
    folder_button = new QPushButton(QStringLiteral("\u00B7\u00B7\u00B7"));
    folder_button->setFixedSize(28, 28);
    // A screen reader can make nothing of three dots, so the button is given a spoken name.
    folder_button->setAccessibleName(QStringLiteral("Browse for output folder"));
    _styles.add(folder_button, [](bool dark) { return button_style(FOLDER_BUTTON_LOOK, dark); });
    filename_var = new QLineEdit(QString::fromStdString(form.pdf_filename));
    filename_var->setFixedWidth(FIELD_WIDTH);
    filename_var->setPlaceholderText(QStringLiteral("Filename"));
    _styles.add(filename_var, field_style);

    // One fixed width for the labels lines up the fields of the three rows: each starts 70 + 5 =
    // 75 pixels from the left edge of the column.
    auto middle_label = [this](const char* text, QWidget* buddy) {
        QLabel* label = _make_label(QString::fromUtf8(text), buddy);
        label->setFixedWidth(MIDDLE_LABEL_WIDTH);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto* middle = new QVBoxLayout();
    middle->setSpacing(ROW_GAP);
    QHBoxLayout* zone_row = labelled_row(middle_label("Timezone:", timezone_var), timezone_var, 5);
    zone_row->addSpacing(15);
    zone_row->addWidget(_make_label(QStringLiteral("Use 24hr clock"), use_24hr_var));
    zone_row->addSpacing(8);
    zone_row->addWidget(use_24hr_var);
    zone_row->addStretch(1);
    middle->addLayout(zone_row);
    QHBoxLayout* folder_row = labelled_row(middle_label("Output:", folder_var), folder_var, 5);
    folder_row->addSpacing(5);
    folder_row->addWidget(folder_button);
    folder_row->addStretch(1);
    middle->addLayout(folder_row);
    QHBoxLayout* name_row = labelled_row(middle_label("Name:", filename_var), filename_var, 5);
    name_row->addSpacing(3);
    auto* suffix = new QLabel(QStringLiteral(".pdf"));
    // Styled once and not registered with _styles: both themes use the same colour, so the `false`
    // for dark makes no difference.
    suffix->setStyleSheet(label_style(same_color("#999999"), false));
    name_row->addWidget(suffix);
    name_row->addStretch(1);
    middle->addLayout(name_row);
    middle->addStretch(1);
    below_title->addLayout(middle, 1);

    // Right column: the layout boxes, level with the title.
    show_todos_var = _make_check(form.show_todos);
    week_starts_sunday_var = _make_check(form.week_starts_sunday);
    full_width_events_var = _make_check(form.full_width_events);
    daily_note_pages_var =
        _make_combo(NOTE_COMBO_WIDTH, {"0", "1", "2", "3", "4", "5"}, form.daily_note_pages);
    auto* right = new QVBoxLayout();
    // The top margin of 15 equals that of the title row, which is what puts the first box level
    // with the title.
    right->setContentsMargins(0, 15, 15, 15);
    right->setSpacing(ROW_GAP);
    const std::pair<const char*, QWidget*> right_rows[] = {
        {"Show To-Do lines", show_todos_var},
        {"Week starts Sunday", week_starts_sunday_var},
        {"Full width events in day view", full_width_events_var},
        {"Add Daily Note Pages:", daily_note_pages_var}};
    for (const auto& [text, control] : right_rows) {
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        // The stretch comes first and pushes label and control to the right edge; the note pages
        // row alone ends 6 pixels short of it.
        row->addStretch(1);
        row->addWidget(_make_label(QString::fromUtf8(text), control));
        row->addSpacing(8);
        row->addWidget(control);
        if (control == daily_note_pages_var)
            row->addSpacing(6);
        right->addLayout(row);
    }
    right->addStretch(1);
    // A layout has no minimum width of its own, so the column is wrapped in a widget that can
    // carry one.
    auto* right_holder = new QWidget();
    right_holder->setMinimumWidth(RIGHT_COLUMN_WIDTH);
    right_holder->setLayout(right);
    columns->addWidget(right_holder);

    // Actions. Combo boxes act on a pick from their list; typing runs nothing.
    const auto save = [this] { _save_settings(); };
    // `_events` is the context object of these connections: they end when it is destroyed. The
    // signal `activated` is sent for a user's choice only, so setting a combo box from code saves
    // nothing.
    QObject::connect(year_var, &QComboBox::activated, &_events, save);
    QObject::connect(start_combo, &QComboBox::activated, &_events,
                     [this] { _on_start_hour_change(); });
    QObject::connect(end_combo, &QComboBox::activated, &_events, save);
    QObject::connect(timezone_var, &QComboBox::activated, &_events, save);
    QObject::connect(daily_note_pages_var, &QComboBox::activated, &_events, save);
    // Unlike `activated`, `toggled` is also sent when code changes the box. Code that sets a box
    // without wanting its handler to run must block the signals.
    QObject::connect(use_24hr_var, &QCheckBox::toggled, &_events, [this] { _on_24hr_toggle(); });
    for (QCheckBox* box : {show_todos_var, week_starts_sunday_var, full_width_events_var})
        QObject::connect(box, &QCheckBox::toggled, &_events, save);
    QObject::connect(folder_button, &QPushButton::clicked, &_events, [this] { _browse_folder(); });
    // Sent on Return or when the field loses focus, so a half-typed name is not saved at each key.
    QObject::connect(filename_var, &QLineEdit::editingFinished, &_events, save);
    return panel;
}

}  // namespace orvela::app
