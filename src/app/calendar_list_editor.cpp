// The Calendar Feeds panel: the list of rows, adding and removing them, storing the list, and
// Test Calendars, which loads every feed on a worker so the window keeps answering.
#include <QHBoxLayout>
#include <QMetaObject>

#include <stdexcept>

#include "app/remarkable_planner_app.h"
#include "core/desktop/calendar_list.h"
#include "core/desktop/calendar_test.h"

namespace orvela::app {

namespace {

// The list keeps this height however many rows it holds, so adding feeds never pushes the buttons
// below it down; further rows are reached by scrolling.
constexpr int LIST_HEIGHT = 124;
// Three rows still count as fitting; the fourth brings the scroll bar and the hint.
constexpr size_t ROWS_WITHOUT_SCROLLING = 3;
constexpr ButtonLook ADD_BUTTON_LOOK{{"#E05A5A", "#C94D4D"},
                                     {"#C94D4D", "#B54343"},
                                     same_color("#FFFFFF"),
                                     TRANSPARENT,
                                     0,
                                     13,
                                     false,
                                     6};
constexpr ButtonLook TEST_BUTTON_LOOK{TRANSPARENT,
                                      {"#E8E8E8", "#3A3A3A"},
                                      {"#555555", "#CCCCCC"},
                                      {"#CCCCCC", "#555555"},
                                      1,
                                      13,
                                      false,
                                      6};

// Sets a flag for the lifetime of the object, also when what runs meanwhile throws.
class FlagHolder {
  public:
    // The flag is held by reference and written again at the end, so it must outlive this object.
    explicit FlagHolder(bool& flag) : _flag(flag) { _flag = true; }
    // Ends at false whatever the flag was before, so two holders of one flag must not overlap: the
    // inner one would clear it too early.
    ~FlagHolder() { _flag = false; }
    // A copy would clear the flag when it goes, while the first holder still counts on it.
    FlagHolder(const FlagHolder&) = delete;
    FlagHolder& operator=(const FlagHolder&) = delete;

  private:
    bool& _flag;
};

}  // namespace

// Builds the panel with an empty list; the rows come later through _load_calendars and
// _add_calendar_row, which need the scroll area, the list layout and the hint label made here.
QWidget* RemarkablePlannerApp::_create_calendar_panel() {
    QVBoxLayout* body = nullptr;
    QFrame* panel = _make_panel(QStringLiteral("Calendar Feeds"), &body);

    cal_scroll_frame = new QScrollArea();
    cal_scroll_frame->setFixedHeight(LIST_HEIGHT);
    cal_scroll_frame->setAccessibleName(QStringLiteral("Calendar Feeds"));
    // Lets the inner widget follow the width of the scroll area, so the rows fill it; with the
    // horizontal bar off, nothing else would bring a cut-off part into view.
    cal_scroll_frame->setWidgetResizable(true);
    cal_scroll_frame->setFrameShape(QFrame::NoFrame);
    cal_scroll_frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cal_scroll_frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cal_scroll_frame->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* list = new QWidget();
    // The name limits the transparent background below to this one widget; a plain QWidget rule
    // would also reach the fields and buttons inside the rows.
    list->setObjectName(QStringLiteral("calendar_list"));
    list->setStyleSheet(QStringLiteral("QWidget#calendar_list { background: transparent; }"));
    _calendar_list_layout = new QVBoxLayout(list);
    _calendar_list_layout->setContentsMargins(0, 5, 0, 5);
    _calendar_list_layout->setSpacing(10);
    // Has to stay the last item: rows are inserted in front of it by index, counted from
    // calendar_rows.
    _calendar_list_layout->addStretch(1);
    cal_scroll_frame->setWidget(list);
    auto* list_holder = new QHBoxLayout();
    list_holder->setContentsMargins(15, 0, 15, 0);
    list_holder->addWidget(cal_scroll_frame);
    body->addLayout(list_holder);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(15, 10, 15, 15);
    buttons->setSpacing(0);
    add_calendar_button = new QPushButton(QStringLiteral("+ Add Calendar"));
    test_calendars_button = new QPushButton(QStringLiteral("Test Calendars"));
    for (QPushButton* button : {add_calendar_button, test_calendars_button})
        button->setFixedSize(140, 28);
    _styles.add(add_calendar_button, [](bool dark) { return button_style(ADD_BUTTON_LOOK, dark); });
    _styles.add(test_calendars_button,
                [](bool dark) { return button_style(TEST_BUTTON_LOOK, dark); });
    // Stays empty until _update_scrollbar_visibility finds more rows than fit.
    scroll_hint_label = new QLabel();
    scroll_hint_label->setStyleSheet(label_style(same_color("gray"), false, 12));
    buttons->addWidget(add_calendar_button);
    buttons->addSpacing(10);
    buttons->addWidget(test_calendars_button);
    buttons->addSpacing(10);
    buttons->addWidget(scroll_hint_label);
    buttons->addStretch(1);
    body->addLayout(buttons);

    // With _events as the context object, the call runs on its thread and the connection ends with
    // it. The lambda leaves out the checked flag of the click, so the row starts from the default
    // arguments.
    QObject::connect(add_calendar_button, &QPushButton::clicked, &_events,
                     [this] { _add_calendar_row(); });
    QObject::connect(test_calendars_button, &QPushButton::clicked, &_events,
                     [this] { _test_calendars(); });
    return panel;
}

// Appends one row and, except during loading, stores the whole list at once. The layout and
// calendar_rows must keep the same order, because the row count serves as the layout index.
void RemarkablePlannerApp::_add_calendar_row(const std::string& url,
                                             std::optional<std::string> color,
                                             const std::string& name) {
    // Without a given colour the row's position picks one: with two rows present the new row asks
    // for the default at index 2. The count is therefore taken before the row is added.
    const std::string row_color =
        color ? std::move(*color) : desktop::default_calendar_color(calendar_rows.size());
    // The list widget is the parent and owns the row; calendar_rows only holds plain pointers, so
    // a row must leave that vector before it is deleted.
    auto* row = new CalendarRow(
        cal_scroll_frame->widget(), _styles, _dialogs, url, row_color, name,
        [this](CalendarRow* removed) { _remove_calendar_row(removed); },
        [this](const std::string& address, const std::string& picked) {
            _on_calendar_color_change(address, picked);
        });
    // Below the existing rows, above the stretch that keeps them at the top.
    _calendar_list_layout->insertWidget(static_cast<int>(calendar_rows.size()), row);
    calendar_rows.push_back(row);
    _update_scrollbar_visibility();
    _set_tab_order();
    // While the stored list is being read, each added row would otherwise write back a list that
    // is still incomplete.
    if (!loading_calendars)
        _save_calendars();
}

// Takes a row out of the vector first, so that the tab order, the scroll bar and the stored list
// are all worked out without it.
void RemarkablePlannerApp::_remove_calendar_row(CalendarRow* row) {
    const auto found = std::find(calendar_rows.begin(), calendar_rows.end(), row);
    // A row that is already out of the list is ignored, so a repeated call neither deletes nor
    // saves twice.
    if (found == calendar_rows.end())
        return;
    calendar_rows.erase(found);
    _calendar_list_layout->removeWidget(row);
    // Deletion waits for the event loop, and leaving the layout does not hide a widget; without
    // this the row would stay painted until then.
    row->hide();
    row->deleteLater();  // its own button's click is still being handled
    _update_scrollbar_visibility();
    _set_tab_order();
    _save_calendars();
}

// Called by a row after it has changed its own colour or address field, since saving reads the
// values back from the rows and not from these arguments. Picking a local file comes through here
// too, with the colour unchanged.
void RemarkablePlannerApp::_on_calendar_color_change(const std::string& url,
                                                     const std::string& color) {
    _log(desktop::color_change_line(url, color));
    _save_calendars();
}

// Must follow every change of calendar_rows. Three rows give no bar and an empty hint, four give
// both.
void RemarkablePlannerApp::_update_scrollbar_visibility() {
    const bool scrolling = calendar_rows.size() > ROWS_WITHOUT_SCROLLING;
    cal_scroll_frame->setVerticalScrollBarPolicy(scrolling ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
    scroll_hint_label->setText(scrolling ? QStringLiteral("\u2193 Scroll to see all calendars")
                                         : QString());
}

void RemarkablePlannerApp::_load_calendars() {
    // Keeps _add_calendar_row from saving. Otherwise a list cut short by a bad record could
    // replace the stored one. The flag is also cleared when the throw below leaves the method.
    const FlagHolder loading(loading_calendars);
    const desktop::StoredCalendars stored = desktop::load_stored_calendars(*config);
    for (const CalendarEntry& entry : stored.entries)
        _add_calendar_row(entry.url, entry.color, entry.name);
    if (stored.error)
        throw std::runtime_error(*stored.error);  // the rows before the bad record stay
    // An empty stored list still shows one blank row to type into; it is added under the flag, so
    // nothing is written for it.
    if (stored.entries.empty())
        _add_calendar_row();
}

// Stores what the fields show now, in row order. Returns false only when the settings refuse the
// list; that failure is logged here, so callers need not report it.
bool RemarkablePlannerApp::_save_calendars() {
    std::vector<desktop::CalendarRowText> rows;
    for (const CalendarRow* row : calendar_rows) {
        rows.push_back({row->url_entry->text().toStdString(), row->get_color(),
                        row->name_entry->text().toStdString()});
    }
    const std::vector<CalendarEntry> entries = desktop::calendars_to_store(rows);
    // Made an array from the start, so that having no entries stores an empty list and not a null
    // value.
    ConfigValue records = ConfigValue::array();
    for (const CalendarEntry& entry : entries)
        records.push_back({{"url", entry.url}, {"color", entry.color}, {"name", entry.name}});
    try {
        config->set("calendars", std::move(records));
    } catch (const std::exception& error) {
        _log(std::string("\u2717 Could not save calendars: ") + error.what(), LogLevel::Error);
        return false;
    }
    // An empty list is stored as well, just without a line in the log.
    if (!entries.empty())
        _log(desktop::saved_calendars_line(entries.size()));
    return true;
}

// Saves, reads the inputs on the window thread, then hands copies to a worker that reports through
// _log. The button stays disabled from here until the worker's last step, so a second click cannot
// start another test.
void RemarkablePlannerApp::_test_calendars() {
    if (!calendar_fetcher)
        return;  // the start has not made the fetcher yet
    if (!_save_calendars())
        return;  // its error line is written; the stored list is not what the window shows
    // The test uses the list as stored, which is why saving comes first. Widgets may be read only
    // on the window thread, so the zone is also fetched before the worker starts.
    std::vector<CalendarEntry> calendars = config->get_calendars();
    std::string timezone = timezone_var->currentText().toStdString();
    test_calendars_button->setEnabled(false);
    // Each feed may take up to the fetcher's time-out: the window thread does not wait for it.
    _calendar_test_thread = std::jthread([this, calendars = std::move(calendars),
                                          timezone = std::move(timezone)] {
        // An exception leaving the thread function would end the program, and it would skip the
        // step that enables the button again.
        try {
            desktop::run_calendar_test(
                *calendar_fetcher, calendars, timezone,
                [this](LogLevel level, const std::string& message) { _log(message, level); });
        } catch (const std::exception& error) {
            _log(std::string("\u2717 Calendar test failed: ") + error.what(), LogLevel::Error);
        }
        // Queued because a worker must not touch widgets. It comes after the worker's log lines in
        // the same queue, so they are all shown before the button can be clicked again.
        QMetaObject::invokeMethod(
            &_events, [this] { test_calendars_button->setEnabled(true); }, Qt::QueuedConnection);
    });
}

}  // namespace orvela::app
