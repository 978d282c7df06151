/*
 * Turns the choice of light or dark into a palette, style sheets and hand-drawn check boxes.
 * apply_appearance installs the Fusion-based style once and swaps the palette of the whole
 * application, while the *_style functions build sheet text for controls with colours of their
 * own. ThemeStyles keeps widgets together with the functions that make their sheets and runs these
 * again with its own dark flag. Neither side calls the other, so a full switch needs both
 * apply_appearance and ThemeStyles::apply.
 */
#include "app/theme.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace orvela::app {

namespace {

// The accent of controls without colours of their own (check marks, selections, focus).
constexpr const char* ACCENT = "#1F6AA5";

// A size of 0 or less adds no rule, so the widget keeps its default size; 13 with bold gives
// "font-size: 13px;font-weight: bold;".
QString font_rules(int font_size, bool bold) {
    QString rules;
    if (font_size > 0)
        rules += QStringLiteral("font-size: %1px;").arg(font_size);
    if (bold)
        rules += QStringLiteral("font-weight: bold;");
    return rules;
}

constexpr int CHECK_SIZE = 22;

// Fusion with larger check boxes: a rounded square with a one-pixel border, filled with the
// accent and a white tick when checked.
class PlannerStyle final : public QProxyStyle {
  public:
    // The proxy takes ownership of the Fusion style and passes on to it whatever is not overridden
    // here.
    PlannerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Width and height are answered alike to keep the box square, and layouts reserve the room
        // that drawPrimitive fills.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return CHECK_SIZE;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The style is not told the appearance, so it reads it from the window colour: #242424 has
        // lightness 36 and counts as dark, #EBEBEB has 235 and counts as light.
        const bool dark = option->palette.color(QPalette::Window).lightness() < 128;
        const bool checked = option->state & State_On;
        // A one-pixel pen is centred on its path, so the half-pixel inset makes the border cover
        // whole pixels: a 22-pixel rectangle at 0 gives a box from 0.5 to 21.5 and a left edge
        // from 0 to 1.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(checked ? ACCENT : dark ? "#949A9F" : "#3E454A"), 1));
        painter->setBrush(checked ? QColor(ACCENT) : option->palette.color(QPalette::Base));
        painter->drawRoundedRect(box, 4, 4);
        if (checked) {
            QPainterPath tick;
            // The points are shares of the box, so the tick scales with it. For a box from 0.5 to
            // 21.5 it runs from about (5.8, 11.4) down to (9.5, 15.2) and up to (16.5, 7.2), y
            // growing downwards.
            tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
            tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
            painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
        if (option->state & State_HasFocus) {
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            // Lies one pixel outside the border, with a radius one larger so that the corners run
            // parallel. Without NoBrush it would paint over the box and its tick.
            painter->drawRoundedRect(box.adjusted(-1, -1, 1, 1), 5, 5);
        }
        painter->restore();
    }
};

}  // namespace

QString button_style(const ButtonLook& look, bool dark_mode) {
    const QString border = look.border_width > 0 ? QStringLiteral("%1px solid %2")
                                                       .arg(look.border_width)
                                                       .arg(look.border.pick(dark_mode))
                                                 : QStringLiteral("none");
    // Each arg() call fills the lowest numbers still open: the first takes %1 to %3, the next %4,
    // the last %5 and %6. A new placeholder has to keep this order.
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: %3; border-radius: %4px;"
               " %5 padding: 0px; }"
               " QPushButton:hover { background-color: %6; }"
               " QPushButton:disabled { color: gray; }")
        .arg(look.fill.pick(dark_mode), look.text.pick(dark_mode), border)
        .arg(look.radius)
        .arg(font_rules(look.font_size, look.bold), look.hover.pick(dark_mode));
}

QString label_style(const ColorPair& color, bool dark_mode, int font_size, bool bold) {
    return QStringLiteral("QLabel { color: %1; background: transparent; %2 }")
        .arg(color.pick(dark_mode), font_rules(font_size, bold));
}

QString panel_style(bool dark_mode) {
    // Matches only a QFrame whose object name is "panel", so frames inside it keep their own look;
    // a panel without that name gets no background.
    return QStringLiteral("QFrame#panel { background-color: %1; border-radius: 6px; }")
        .arg(dark_mode ? "#2B2B2B" : "#FAFAFA");
}

// The sheet is the same in both appearances; the unused parameter lets the function serve as a
// ThemeStyles::Style.
QString combo_style(bool) {
    // The box and its drop-down button are drawn by Fusion from the palette (Button is the
    // drop-down's colour), which keeps the native arrow; only the list's font is set here.
    return QStringLiteral("QComboBox QAbstractItemView { font-size: 12px; }");
}

// Background and text repeat the Base and Text colours of the two palettes, so a change there is
// needed here too.
QString field_style(bool dark_mode) {
    return QStringLiteral(
               "QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 2px 4px;"
               " background-color: %2; color: %3; }")
        .arg(dark_mode ? "#555555" : "#CCCCCC", dark_mode ? "#343638" : "#F9F9FA",
             dark_mode ? "#DCE4EE" : "#1A1A1A");
}

QPalette light_palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor("#EBEBEB"));
    palette.setColor(QPalette::WindowText, QColor("#1A1A1A"));
    palette.setColor(QPalette::Base, QColor("#F9F9FA"));
    palette.setColor(QPalette::AlternateBase, QColor("#EFEFEF"));
    palette.setColor(QPalette::Text, QColor("#1A1A1A"));
    palette.setColor(QPalette::Button, QColor("#E0E0E0"));
    palette.setColor(QPalette::ButtonText, QColor("#1A1A1A"));
    palette.setColor(QPalette::ToolTipBase, QColor("#FFFFFF"));
    palette.setColor(QPalette::ToolTipText, QColor("#1A1A1A"));
    palette.setColor(QPalette::PlaceholderText, QColor("#9A9A9A"));
    palette.setColor(QPalette::Highlight, QColor(ACCENT));
    palette.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    palette.setColor(QPalette::Link, QColor(ACCENT));
    return palette;
}

QPalette dark_palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor("#242424"));
    palette.setColor(QPalette::WindowText, QColor("#DCE4EE"));
    palette.setColor(QPalette::Base, QColor("#343638"));
    palette.setColor(QPalette::AlternateBase, QColor("#2B2B2B"));
    palette.setColor(QPalette::Text, QColor("#DCE4EE"));
    palette.setColor(QPalette::Button, QColor("#444444"));
    palette.setColor(QPalette::ButtonText, QColor("#DCE4EE"));
    palette.setColor(QPalette::ToolTipBase, QColor("#2B2B2B"));
    palette.setColor(QPalette::ToolTipText, QColor("#DCE4EE"));
    palette.setColor(QPalette::PlaceholderText, QColor("#7A7A7A"));
    palette.setColor(QPalette::Highlight, QColor(ACCENT));
    palette.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    palette.setColor(QPalette::Link, QColor("#5AA0D8"));
    // setColor without a group sets all groups, disabled included, so these two must come after
    // the general Text and ButtonText.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor("#7A7A7A"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#7A7A7A"));
    return palette;
}

// Can be called at every switch: once a PlannerStyle is installed, only the palette changes.
void apply_appearance(bool dark_mode) {
    if (!dynamic_cast<PlannerStyle*>(QApplication::style()))
        QApplication::setStyle(new PlannerStyle());  // the application owns it
    QApplication::setPalette(dark_mode ? dark_palette() : light_palette());
}

void ThemeStyles::add(QWidget* widget, Style style) {
    // Runs before the move below, which leaves `style` unfit to call.
    widget->setStyleSheet(style(_dark));
    _styled.emplace_back(widget, std::move(style));
}

void ThemeStyles::apply(bool dark_mode) {
    // Stored first, so that a later add or restyle uses the new appearance as well.
    _dark = dark_mode;
    // A QPointer turns null when its widget is destroyed; dropping those entries first keeps the
    // loop from calling through null.
    std::erase_if(_styled, [](const auto& entry) { return entry.first.isNull(); });
    for (const auto& [widget, style] : _styled)
        widget->setStyleSheet(style(_dark));
}

// Goes through the whole list: a widget added twice gets both sheets in turn and keeps the later
// one, and one that was never added is left alone.
void ThemeStyles::restyle(QWidget* widget) {
    for (const auto& [styled, style] : _styled) {
        if (styled == widget)
            widget->setStyleSheet(style(_dark));
    }
}

}  // namespace orvela::app
