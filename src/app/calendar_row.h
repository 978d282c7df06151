// One calendar feed in the Calendar Feeds list: an optional name, the feed's address (or a
// local file's file:// address), a colour swatch and a remove button.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

#include "app/dialogs.h"
#include "app/theme.h"

namespace orvela::app {

class CalendarRow : public QFrame {
  public:
    using RemoveCallback = std::function<void(CalendarRow* row)>;
    using ColorChangeCallback =
        std::function<void(const std::string& url, const std::string& color)>;

    CalendarRow(QWidget* parent, ThemeStyles& styles, const Dialogs& dialogs, std::string url = "",
                std::string color = "#4A4A4A", std::string name = "", RemoveCallback on_remove = {},
                ColorChangeCallback on_color_change = {});

    // The address and name fields' texts with white space at both ends removed.
    std::string get_url() const;
    std::string get_name() const;
    std::string get_color() const { return color; }

    void _browse_file();
    void _pick_color();
    void _on_remove();
    static std::string _darken_color(const std::string& hex_color);

    std::string url;
    std::string color;
    std::string name;
    RemoveCallback on_remove;
    ColorChangeCallback on_color_change;
    QLineEdit* name_entry;
    QLineEdit* url_entry;
    QPushButton* browse_button;
    QPushButton* color_button;
    QPushButton* remove_button;

  private:
    void _style_swatch();

    ThemeStyles& _styles;
    const Dialogs& _dialogs;
};

}  // namespace orvela::app
