// The header: the logo (an image for each appearance, or the name as text), the light/dark
// toggle and, on Windows and macOS, the button that hides the window to the tray.
#include <QHBoxLayout>

#include "app/remarkable_planner_app.h"
#include "core/desktop/window_start.h"

namespace orvela::app {

namespace {

// Both logo images are scaled to this height, and the width follows from the light image's
// proportions.
constexpr int LOGO_HEIGHT = 32;
constexpr int TOGGLE_SIZE = 28;
constexpr ColorPair LOGO_TEXT_COLOR{"#444444", "#FFFFFF"};
constexpr ColorPair TOGGLE_HOVER{"#CCCCCC", "#555555"};
// The light and dark toggle looks differ only in their third colour pair. Both share TOGGLE_HOVER
// and the same sizes, so a change to one of those values belongs in both.
constexpr ButtonLook LIGHT_TOGGLE_LOOK{
    TRANSPARENT, TOGGLE_HOVER, {"#333333", "#666666"}, TRANSPARENT, 0, 16, false, 4};
constexpr ButtonLook DARK_TOGGLE_LOOK{
    TRANSPARENT, TOGGLE_HOVER, {"#AAAAAA", "#FFFFFF"}, TRANSPARENT, 0, 16, false, 4};
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
// One look per appearance: the light one has a border, the dark one none.
constexpr ButtonLook LIGHT_MINIMIZE_LOOK{
    TRANSPARENT, same_color("#E8E8E8"), same_color("#555555"), same_color("#CCCCCC"), 1, 12};
constexpr ButtonLook DARK_MINIMIZE_LOOK{same_color("#555555"),
                                        same_color("#666666"),
                                        same_color("#FFFFFF"),
                                        same_color("#CCCCCC"),
                                        0,
                                        12};
#endif

}  // namespace

QWidget* RemarkablePlannerApp::_create_header() {
    auto* header = new QWidget();
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const desktop::ResourceFolders folders = desktop::resource_folders(_program_folder);
    _logo_light =
        QPixmap(QString::fromStdString((folders.logo / "orvela-logo-light.png").string()));
    _logo_dark = QPixmap(QString::fromStdString((folders.logo / "orvela-logo-dark.png").string()));
    logo_image = new QLabel(header);
    // One image that fails to load drops both. After that a null `_logo_light` alone means the
    // label shows text, which is the test `_update_logo` relies on. The height check also guards
    // the division below.
    if (_logo_light.isNull() || _logo_dark.isNull() || _logo_light.height() <= 0) {
        _logo_light = QPixmap();
        _logo_dark = QPixmap();
        logo_image->setText(QStringLiteral("Orvela"));
        _styles.add(logo_image,
                    [](bool dark) { return label_style(LOGO_TEXT_COLOR, dark, 24, true); });
    } else {
        // Multiplying before dividing keeps the integer result usable: a 50 by 100 image gives 50
        // * 32 / 100 = 16, while dividing first would give 0.
        const int width = _logo_light.width() * LOGO_HEIGHT / _logo_light.height();
        _logo_light =
            _logo_light.scaled(width, LOGO_HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The dark image is forced to the light image's width, whatever its own proportions, so
        // either one fills the fixed-size label and the header does not shift when the appearance
        // changes.
        _logo_dark =
            _logo_dark.scaled(width, LOGO_HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        logo_image->setFixedSize(width, LOGO_HEIGHT);
        // A label that shows a pixmap has no text for a screen reader to speak, so the name is
        // given here. The text form above needs none.
        logo_image->setAccessibleName(QStringLiteral("Orvela"));
        _update_logo();
    }
    row->addWidget(logo_image);
    row->addStretch(1);
    row->addSpacing(10);
    row->addWidget(_create_theme_toggle(header));
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    minimize_to_tray_button =
        new QPushButton(QStringLiteral("\u2B07 Minimize to System Tray"), header);
    minimize_to_tray_button->setFixedSize(180, 32);
    _styles.add(minimize_to_tray_button, [](bool dark) {
        return button_style(dark ? DARK_MINIMIZE_LOOK : LIGHT_MINIMIZE_LOOK, dark);
    });
    // The lambda uses `this`. With `_events` as the context object, Qt drops the connection when
    // `_events` is destroyed, so the lambda cannot run after that.
    QObject::connect(minimize_to_tray_button, &QPushButton::clicked, &_events,
                     [this] { _hide_window(); });
    row->addSpacing(10);
    row->addWidget(minimize_to_tray_button);
#endif
    return header;
}

// Does nothing when the header shows the name as text, because `setPixmap` would replace that
// text. It reads `dark_mode`, so the field must hold the new appearance before the call.
void RemarkablePlannerApp::_update_logo() {
    if (!_logo_light.isNull())
        logo_image->setPixmap(dark_mode ? _logo_dark : _logo_light);
}

// Neither button is checkable: each one asks for a fixed appearance, and a click on the one
// already in force ends at the first test in `_set_theme`.
QWidget* RemarkablePlannerApp::_create_theme_toggle(QWidget* parent) {
    theme_toggle_frame = new QWidget(parent);
    auto* row = new QHBoxLayout(theme_toggle_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    light_btn = new QPushButton(QStringLiteral("\u25CB"), theme_toggle_frame);
    dark_btn = new QPushButton(QStringLiteral("\u25CF"), theme_toggle_frame);
    light_btn->setAccessibleName(QStringLiteral("Light appearance"));
    dark_btn->setAccessibleName(QStringLiteral("Dark appearance"));
    for (QPushButton* button : {light_btn, dark_btn}) {
        button->setFixedSize(TOGGLE_SIZE, TOGGLE_SIZE);
        row->addWidget(button);
    }
    _styles.add(light_btn, [](bool dark) { return button_style(LIGHT_TOGGLE_LOOK, dark); });
    _styles.add(dark_btn, [](bool dark) { return button_style(DARK_TOGGLE_LOOK, dark); });
    QObject::connect(light_btn, &QPushButton::clicked, &_events, [this] { _set_theme(false); });
    QObject::connect(dark_btn, &QPushButton::clicked, &_events, [this] { _set_theme(true); });
    return theme_toggle_frame;
}

void RemarkablePlannerApp::_update_theme_toggle_state() {
    _styles.restyle(light_btn);
    _styles.restyle(dark_btn);
}

// Choosing the current appearance returns at once, without a settings write or a log line.
// Otherwise `dark_mode` changes first, since `_update_logo` at the end picks the image from it,
// and the choice is stored before the window is restyled.
void RemarkablePlannerApp::_set_theme(bool dark) {
    if (dark_mode == dark)
        return;
    dark_mode = dark;
    config->set("dark_mode", dark);
    apply_appearance(dark);
    _styles.apply(dark);
    _update_theme_toggle_state();
    _update_logo();
    _log(std::string("Switched to ") + (dark ? "dark" : "light") + " mode");
}

}  // namespace orvela::app
