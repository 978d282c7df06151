/*
 * Builds one row of the feed list and turns its buttons into edits of the row and calls to its
 * owner. The text fields hold the current name and address, while the colour lives in a member
 * from which the swatch's style is made. Browsing or picking a colour first updates the row and
 * then reports through the colour callback, because the owner reads the row again to store the
 * list. Removal is only requested here; the owner takes the row out and deletes it. Typing in a
 * field reports nothing by itself.
 */
#include "app/calendar_row.h"

#include <QHBoxLayout>

#include "core/desktop/calendar_list.h"
#include "core/desktop/file_url.h"

namespace orvela::app {

namespace {

constexpr ButtonLook BROWSE_LOOK{
    TRANSPARENT, {"#DDDDDD", "#444444"}, {"#555555", "#AAAAAA"}, TRANSPARENT, 0, 14, true, 6};
constexpr ButtonLook REMOVE_LOOK{
    TRANSPARENT, {"#FFEBEE", "#4a1a1a"}, {"#999999", "#666666"}, TRANSPARENT, 0, 16, false, 12};

}  // namespace

// The texts and callbacks are moved into the members, so the body must use url, color and name,
// not the emptied parameters. The styles and dialogs are kept as references and must outlive the
// row. Either callback may be empty.
CalendarRow::CalendarRow(QWidget* parent, ThemeStyles& styles, const Dialogs& dialogs,
                         std::string url_text, std::string color_text, std::string name_text,
                         RemoveCallback remove, ColorChangeCallback color_change)
    : QFrame(parent),
      url(std::move(url_text)),
      color(std::move(color_text)),
      name(std::move(name_text)),
      on_remove(std::move(remove)),
      on_color_change(std::move(color_change)),
      name_entry(new QLineEdit(this)),
      url_entry(new QLineEdit(this)),
      browse_button(new QPushButton(QStringLiteral("\u00B7\u00B7\u00B7"), this)),
      color_button(new QPushButton(this)),
      remove_button(new QPushButton(QStringLiteral("\u00D7"), this)),
      _styles(styles),
      _dialogs(dialogs) {
    setStyleSheet(QStringLiteral("CalendarRow { background: transparent; }"));
    setFrameShape(QFrame::NoFrame);

    name_entry->setMinimumWidth(140);
    name_entry->setMaximumWidth(140);
    name_entry->setPlaceholderText(QStringLiteral("Name (optional)"));
    name_entry->setAccessibleName(QStringLiteral("Calendar name"));
    if (!name.empty())
        name_entry->setText(QString::fromStdString(name));

    // Only a minimum width: with its stretch of 1 in the layout below, the address takes all the
    // width the fixed-size parts leave.
    url_entry->setMinimumWidth(290);
    url_entry->setPlaceholderText(
        QStringLiteral("Enter calendar URL or browse for local .ics file"));
    url_entry->setAccessibleName(QStringLiteral("Calendar address"));
    if (!url.empty())
        url_entry->setText(QString::fromStdString(url));
    _styles.add(name_entry, field_style);
    _styles.add(url_entry, field_style);

    browse_button->setFixedSize(30, 28);
    browse_button->setAccessibleName(QStringLiteral("Browse for calendar file"));
    _styles.add(browse_button, [](bool dark) { return button_style(BROWSE_LOOK, dark); });

    color_button->setFixedSize(24, 24);
    color_button->setAccessibleName(QStringLiteral("Calendar colour"));
    // Reads the colour member each time the style is made, so a new colour shows after a restyle
    // without a new registration. The 12px radius is half of the 24px side, which makes the swatch
    // a circle; hovering shows the darkened colour.
    _styles.add(color_button, [this](bool dark) {
        return QStringLiteral(
                   "QPushButton { background-color: %1; border: 1px solid %2; border-radius: 12px; "
                   "}"
                   " QPushButton:hover { background-color: %3; }")
            .arg(QString::fromStdString(color), dark ? "#555555" : "#CCCCCC",
                 QString::fromStdString(_darken_color(color)));
    });

    remove_button->setFixedSize(24, 24);
    remove_button->setAccessibleName(QStringLiteral("Remove calendar"));
    _styles.add(remove_button, [](bool dark) { return button_style(REMOVE_LOOK, dark); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(name_entry);
    layout->addSpacing(5);
    layout->addWidget(url_entry, 1);
    layout->addSpacing(5);
    layout->addWidget(browse_button);
    layout->addSpacing(10);
    layout->addWidget(color_button);
    layout->addSpacing(8);
    layout->addWidget(remove_button);

    connect(browse_button, &QPushButton::clicked, this, [this] { _browse_file(); });
    connect(color_button, &QPushButton::clicked, this, [this] { _pick_color(); });
    connect(remove_button, &QPushButton::clicked, this, [this] { _on_remove(); });
}

// Reads the field, not the url member, which keeps the text the row was created with.
std::string CalendarRow::get_url() const {
    return url_entry->text().trimmed().toStdString();
}

std::string CalendarRow::get_name() const {
    return name_entry->text().trimmed().toStdString();
}

// Without a dialog function, or when no file is picked, the row stays as it was and nothing is
// reported.
void CalendarRow::_browse_file() {
    if (!_dialogs.open_calendar_file)
        return;
    const std::optional<std::filesystem::path> picked = _dialogs.open_calendar_file(this);
    if (!picked)
        return;
    const std::string address = desktop::file_url_for_picked_file(*picked);
    // The field is set before the callback runs, since the owner stores the text it finds there.
    url_entry->setText(QString::fromStdString(address));
    // The colour has not changed; this call serves to have the new address logged and stored.
    if (on_color_change)
        on_color_change(address, color);
}

void CalendarRow::_pick_color() {
    if (!_dialogs.choose_color)
        return;
    // The dialog opens on the colour the row has now.
    const std::optional<QColor> picked =
        _dialogs.choose_color(this, QColor(QString::fromStdString(color)));
    if (!picked)
        return;
    // HexRgb gives the #rrggbb form and drops any transparency: pure red becomes "#ff0000".
    color = picked->name(QColor::HexRgb).toStdString();
    // Has to come after the assignment, because the swatch's style function reads the member.
    _styles.restyle(color_button);
    if (on_color_change)
        on_color_change(get_url(), color);
}

void CalendarRow::_on_remove() {
    // The owner may schedule this row for deletion during the call, so nothing of the row is used
    // afterwards.
    if (on_remove)
        on_remove(this);
}

std::string CalendarRow::_darken_color(const std::string& hex_color) {
    return desktop::darken_color(hex_color);
}

}  // namespace orvela::app
