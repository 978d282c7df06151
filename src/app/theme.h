// The light and dark appearance: Fusion with a palette for each, and small style sheets for
// the controls that have colours of their own, given as light/dark pairs and re-applied when
// the appearance changes.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace orvela::app {

// A colour for each appearance; a single colour serves both when the two are equal.
struct ColorPair {
    const char* light;
    const char* dark;
    QString pick(bool dark_mode) const { return QString::fromLatin1(dark_mode ? dark : light); }
};

inline constexpr ColorPair same_color(const char* color) {
    return {color, color};
}
inline constexpr ColorPair TRANSPARENT = same_color("transparent");

// The look of a push button: fill, hover fill, text and border colours, sizes in pixels.
struct ButtonLook {
    ColorPair fill = TRANSPARENT;
    ColorPair hover = TRANSPARENT;
    ColorPair text = {"#555555", "#CCCCCC"};
    ColorPair border = TRANSPARENT;
    int border_width = 0;
    int font_size = 13;
    bool bold = false;
    int radius = 6;
};

QString button_style(const ButtonLook& look, bool dark_mode);
// A plain label in the given colour and size (0 keeps the default size).
QString label_style(const ColorPair& color, bool dark_mode, int font_size = 0, bool bold = false);
// A panel's background.
QString panel_style(bool dark_mode);
// Editable combo boxes: the list's font (the drop-down button takes the palette's Button).
QString combo_style(bool dark_mode);
// Text fields with a one-pixel border.
QString field_style(bool dark_mode);

QPalette light_palette();
QPalette dark_palette();
// Fusion style (with larger check boxes) and the palette of the appearance for the whole
// application.
void apply_appearance(bool dark_mode);

// Widgets whose style sheet depends on the appearance; each is restyled at every switch.
class ThemeStyles {
  public:
    using Style = std::function<QString(bool dark_mode)>;

    explicit ThemeStyles(bool dark_mode) : _dark(dark_mode) {}
    // Styles `widget` now and at every later switch while it lives.
    void add(QWidget* widget, Style style);
    void apply(bool dark_mode);
    // Styles `widget` again, after something its style reads has changed.
    void restyle(QWidget* widget);
    bool dark() const { return _dark; }

  private:
    bool _dark;
    std::vector<std::pair<QPointer<QWidget>, Style>> _styled;
};

}  // namespace orvela::app
