// The window's column of rows (header, Calendar Feeds, Settings, Sync, Activity Log) and the
// small builders the panels share.
#include <QHBoxLayout>
#include <QWidget>

#include "app/remarkable_planner_app.h"

namespace orvela::app {

namespace {

constexpr int WINDOW_MARGIN = 20;
constexpr int HEADER_GAP = 20;
constexpr int PANEL_GAP = 10;
constexpr ColorPair TITLE_COLOR{"#444444", "#FFFFFF"};

}  // namespace

// Builds the panels from top to bottom and only then sets the tab order, because `_set_tab_order`
// uses pointers to widgets such as `light_btn`, which exist only once `_create_header` has run.
void RemarkablePlannerApp::_create_widgets() {
    auto* content = new QWidget(root);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN);
    column->setSpacing(0);
    column->addWidget(_create_header());
    column->addSpacing(HEADER_GAP);
    column->addWidget(_create_calendar_panel());
    column->addSpacing(PANEL_GAP);
    column->addWidget(_create_settings_panel());
    column->addSpacing(PANEL_GAP);
    column->addWidget(_create_sync_panel());
    column->addSpacing(PANEL_GAP);
    // The stretch factor of 1 gives the log panel the spare height when the window grows. The rows
    // above it have no stretch.
    column->addWidget(_create_log_panel(), 1);
    root->setCentralWidget(content);

    _update_end_hour_options();
    _set_tab_order();
    _log("Application started");
}

// Returns a panel without a parent, so the caller must put it into a layout or give it an owner.
// `body` must not be null: it receives the panel's own layout, which already holds the title row
// if there is one, so whatever the caller adds lands below the title. That layout has no margins
// or spacing, so callers set their own.
QFrame* RemarkablePlannerApp::_make_panel(const QString& title, QVBoxLayout** body) {
    auto* panel = new QFrame();
    panel->setObjectName(QStringLiteral("panel"));
    // Asks Qt to paint the background that a style sheet gives this widget.
    panel->setAttribute(Qt::WA_StyledBackground);
    _styles.add(panel, panel_style);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, panel);
        _styles.add(heading, [](bool dark) { return label_style(TITLE_COLOR, dark, 16, true); });
        auto* row = new QHBoxLayout();
        row->setContentsMargins(15, 15, 15, 10);
        row->addWidget(heading);
        row->addStretch(1);
        layout->addLayout(row);
    }
    *body = layout;
    return panel;
}

// `buddy` must not be null, since its accessible name is set here. The label itself has no parent
// until the caller places it in a layout.
QLabel* RemarkablePlannerApp::_make_label(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    // Screen readers name the control after its label.
    QString name = text;
    // A text of "Year:" gives the control the accessible name "Year", while the visible label
    // keeps its colon.
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    buddy->setAccessibleName(name);
    return label;
}

QComboBox* RemarkablePlannerApp::_make_combo(int width, const std::vector<std::string>& options,
                                             const std::string& text) {
    auto* combo = new QComboBox();
    combo->setEditable(true);
    // Typing into the field runs nothing and adds nothing to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFixedWidth(width);
    for (const std::string& option : options)
        combo->addItem(QString::fromStdString(option));
    // Set after the options are added, because the first item added to an empty combo box becomes
    // current and puts its own text in the field. The text need not be one of the options, so read
    // the field's text and not the current index.
    combo->setEditText(QString::fromStdString(text));
    _styles.add(combo, combo_style);
    return combo;
}

QCheckBox* RemarkablePlannerApp::_make_check(bool checked) {
    auto* check = new QCheckBox();
    check->setChecked(checked);
    check->setFixedWidth(24);
    return check;
}

// The widgets listed here must exist already. Calendar rows are taken as `calendar_rows` stands at
// the time of the call, so a row added later gets its place only through another call.
void RemarkablePlannerApp::_set_tab_order() {
    // Top to bottom, left to right within each panel.
    std::vector<QWidget*> order = {light_btn, dark_btn};
    for (CalendarRow* row : calendar_rows) {
        order.insert(order.end(), {row->name_entry, row->url_entry, row->browse_button,
                                   row->color_button, row->remove_button});
    }
    order.insert(order.end(), {add_calendar_button,
                               test_calendars_button,
                               year_var,
                               start_combo,
                               end_combo,
                               timezone_var,
                               use_24hr_var,
                               folder_var,
                               folder_button,
                               filename_var,
                               show_todos_var,
                               week_starts_sunday_var,
                               full_width_events_var,
                               daily_note_pages_var,
                               auto_sync_var,
                               start_at_login_var,
                               show_sync_success_var,
                               password_entry,
                               show_btn,
                               sync_button,
                               generate_button,
                               log_text});
    // Each call places one widget right after the one before it, so the pairs must run from front
    // to back. With two calendar rows there are 2 + 10 + 22 = 34 widgets and 33 calls.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace orvela::app
