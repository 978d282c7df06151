#include "app/theme.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QStyleFactory>

namespace orvela::app {

namespace {

// The accent of controls without colours of their own (check marks, selections, focus).
constexpr const char* ACCENT = "#1F6AA5";

QString font_rules(int font_size, bool bold) {
    QString rules;
    if (font_size > 0)
        rules += QStringLiteral("font-size: %1px;").arg(font_size);
    if (bold)
        rules += QStringLiteral("font-weight: bold;");
    return rules;
}

}  // namespace

QString button_style(const ButtonLook& look, bool dark_mode) {
    const QString border = look.border_width > 0 ? QStringLiteral("%1px solid %2")
                                                       .arg(look.border_width)
                                                       .arg(look.border.pick(dark_mode))
                                                 : QStringLiteral("none");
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
    return QStringLiteral("QFrame#panel { background-color: %1; border-radius: 6px; }")
        .arg(dark_mode ? "#2B2B2B" : "#FAFAFA");
}

QString combo_style(bool) {
    // The box and its drop-down button are drawn by Fusion from the palette (Button is the
    // drop-down's colour), which keeps the native arrow; only the list's font is set here.
    return QStringLiteral("QComboBox QAbstractItemView { font-size: 12px; }");
}

QString field_style(bool dark_mode) {
    return QStringLiteral(
               "QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 2px 4px;"
               " background-color: %2; color: %3; }")
        .arg(dark_mode ? "#555555" : "#CCCCCC", dark_mode ? "#343638" : "#F9F9FA",
             dark_mode ? "#DCE4EE" : "#1A1A1A");
}

QString check_style(bool dark_mode) {
    return QStringLiteral(
               "QCheckBox { spacing: 0px; } QCheckBox::indicator { width: 22px; height: 22px;"
               " border: 1px solid %1; border-radius: 4px; background-color: %2; }"
               " QCheckBox::indicator:checked { background-color: %3; }")
        .arg(dark_mode ? "#949A9F" : "#3E454A", dark_mode ? "#343638" : "#F9F9FA", ACCENT);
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
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor("#7A7A7A"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#7A7A7A"));
    return palette;
}

void apply_appearance(bool dark_mode) {
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(dark_mode ? dark_palette() : light_palette());
}

void ThemeStyles::add(QWidget* widget, Style style) {
    widget->setStyleSheet(style(_dark));
    _styled.emplace_back(widget, std::move(style));
}

void ThemeStyles::apply(bool dark_mode) {
    _dark = dark_mode;
    std::erase_if(_styled, [](const auto& entry) { return entry.first.isNull(); });
    for (const auto& [widget, style] : _styled)
        widget->setStyleSheet(style(_dark));
}

void ThemeStyles::restyle(QWidget* widget) {
    for (const auto& [styled, style] : _styled) {
        if (styled == widget)
            widget->setStyleSheet(style(_dark));
    }
}

}  // namespace orvela::app
