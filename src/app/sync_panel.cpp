// The Sync panel: device status and last sync, the auto-sync, start-at-login and success-message
// boxes, the
// SSH password, and the Generate buttons.
#include <QHBoxLayout>

#include "app/remarkable_planner_app.h"
#include "core/desktop/friendly_time.h"

namespace orvela::app {

namespace {

// The light theme's colour comes first, the dark theme's second.
constexpr ColorPair MUTED_TEXT{"#999999", "#666666"};
constexpr ButtonLook SYNC_BUTTON_LOOK{{"#E05A5A", "#C94D4D"},
                                      {"#C94D4D", "#B54343"},
                                      same_color("#FFFFFF"),
                                      TRANSPARENT,
                                      0,
                                      14,
                                      true,
                                      6};
constexpr ButtonLook GENERATE_BUTTON_LOOK{TRANSPARENT,
                                          {"#E8E8E8", "#3A3A3A"},
                                          {"#555555", "#CCCCCC"},
                                          {"#CCCCCC", "#555555"},
                                          1,
                                          14,
                                          true,
                                          6};
constexpr ButtonLook SHOW_BUTTON_LOOK{{"#E5E5E5", "#444444"},
                                      {"#DADADA", "#555555"},
                                      {"#555555", "#CCCCCC"},
                                      TRANSPARENT,
                                      0,
                                      11,
                                      false,
                                      6};

}  // namespace

// Creates the controls with their stored values, then connects them, then starts the password
// read. That order keeps the first values from running any handler and makes sure the password
// field exists before its text arrives.
QWidget* RemarkablePlannerApp::_create_sync_panel() {
    // Only two flags of this form are used below, so the empty zone and the year 0 have no effect
    // on what the panel shows.
    const desktop::SettingsForm form = desktop::settings_form_from_store(*config, "", 0);
    QVBoxLayout* body = nullptr;
    QFrame* panel = _make_panel(QString(), &body);
    auto* columns = new QHBoxLayout();
    columns->setSpacing(0);
    body->addLayout(columns);

    // Left: title, status and last sync; below them the two buttons.
    auto* left = new QVBoxLayout();
    left->setSpacing(0);
    auto* head = new QHBoxLayout();
    head->setContentsMargins(15, 15, 15, 5);
    head->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Sync"));
    _styles.add(title, [](bool dark) {
        return label_style({"#444444", "#FFFFFF"}, dark, 16, true);
    });
    head->addWidget(title);
    head->addSpacing(15);
    status_label = new QLabel();
    // Set as a description, not as a name, so that a screen reader still reads the changing text
    // of the label itself.
    status_label->setAccessibleDescription(QStringLiteral("Device status"));
    _set_status("Device Not Connected", "#888888");
    head->addWidget(status_label);
    head->addSpacing(20);
    auto* last_sync_title = new QLabel(QStringLiteral("Last Sync:"));
    _styles.add(last_sync_title, [](bool dark) { return label_style(MUTED_TEXT, dark, 13); });
    head->addWidget(last_sync_title);
    head->addSpacing(5);
    last_sync_label = new QLabel();
    last_sync_label->setAccessibleDescription(QStringLiteral("Last sync"));
    _styles.add(last_sync_label, [](bool dark) { return label_style(MUTED_TEXT, dark, 13); });
    // The stored value is optional, as nothing may have been synced yet; last_sync_text gets it as
    // it is, along with the present time, and words both cases.
    _set_last_sync_text(
        desktop::last_sync_text(config->get("last_sync"), desktop::local_now(*_clock)));
    head->addWidget(last_sync_label);
    head->addStretch(1);
    left->addLayout(head);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(15, 5, 15, 15);
    buttons->setSpacing(0);
    sync_button = new QPushButton(QStringLiteral("Generate && Sync"));  // "&&" shows one "&"
    generate_button = new QPushButton(QStringLiteral("Generate Planner"));
    // One size for both, so that they form an even pair although their texts differ in length.
    for (QPushButton* button : {sync_button, generate_button})
        button->setFixedSize(160, 40);
    _styles.add(sync_button, [](bool dark) { return button_style(SYNC_BUTTON_LOOK, dark); });
    _styles.add(generate_button,
                [](bool dark) { return button_style(GENERATE_BUTTON_LOOK, dark); });
    buttons->addWidget(sync_button);
    buttons->addSpacing(10);
    buttons->addWidget(generate_button);
    buttons->addSpacing(12);
    // Starts empty, 15 + 160 + 10 + 160 + 12 = 357 pixels from the left edge. It comes after the
    // buttons and before the stretch, so text that appears during a run does not move them.
    run_step_label = new QLabel();
    run_step_label->setAccessibleName(QStringLiteral("Run progress"));
    _styles.add(run_step_label, [](bool dark) { return label_style(MUTED_TEXT, dark, 12); });
    buttons->addWidget(run_step_label);
    buttons->addStretch(1);
    left->addLayout(buttons);
    // Stretch 1 here and none for the right column, so extra width goes to the status side.
    columns->addLayout(left, 1);

    // Right: the boxes and the password, right-aligned.
    auto_sync_var = _make_check(form.auto_sync_on_connect);
    // This flag mirrors the box and starts from the same stored value; _toggle_auto_sync keeps the
    // two equal afterwards.
    auto_sync_enabled = form.auto_sync_on_connect;
    show_sync_success_var = _make_check(form.show_sync_success_message);
    // Read straight from the store with its type checked before use: a missing value, or one
    // stored as the text "true" and not as a boolean, leaves the box unticked.
    const std::optional<ConfigValue> start_at_login = config->get("start_at_login");
    start_at_login_var =
        _make_check(start_at_login && start_at_login->is_boolean() && start_at_login->get<bool>());
    // Left empty for now; the stored password is filled in later, once the worker has read it.
    password_entry = new QLineEdit();
    password_entry->setFixedWidth(105);
    password_entry->setPlaceholderText(QStringLiteral("Optional"));
    // Starts hidden, in keeping with the text "Show" on the button beside it.
    password_entry->setEchoMode(QLineEdit::Password);
    _styles.add(password_entry, field_style);
    show_btn = new QPushButton(QStringLiteral("Show"));
    show_btn->setFixedSize(50, 28);
    _styles.add(show_btn, [](bool dark) { return button_style(SHOW_BUTTON_LOOK, dark); });

    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 15, 15, 15);
    right->setSpacing(4);
    // std::pair turns the literals into plain character pointers, so the three pairs have one type
    // despite texts of different length; a braced list in a loop needs that.
    for (const auto& [text, box] :
         {std::pair{"Auto-sync when USB connected", auto_sync_var},
          std::pair{"Start at login", start_at_login_var},
          std::pair{"Show sync success message", show_sync_success_var}}) {
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        row->addWidget(_make_label(QString::fromUtf8(text), box));
        row->addSpacing(8);
        row->addWidget(box);
        right->addLayout(row);
    }
    auto* password_row = new QHBoxLayout();
    password_row->setSpacing(0);
    password_row->addStretch(1);
    password_row->addWidget(_make_label(QStringLiteral("SSH Password:"), password_entry));
    password_entry->setAccessibleName(QStringLiteral("SSH Password"));
    password_row->addSpacing(5);
    password_row->addWidget(password_entry);
    password_row->addSpacing(5);
    password_row->addWidget(show_btn);
    password_row->addSpacing(6);
    right->addLayout(password_row);
    right->addStretch(1);
    // The widget carries the minimum width, which the layout alone could not. The value is the
    // same as for the right column of the Settings panel, so the two columns can line up.
    auto* right_holder = new QWidget();
    right_holder->setMinimumWidth(230);
    right_holder->setLayout(right);
    columns->addWidget(right_holder);

    // Connected only after the boxes have their stored state. Otherwise ticking the start-at-login
    // box while building the panel would write the login entry again.
    QObject::connect(auto_sync_var, &QCheckBox::toggled, &_events, [this] { _toggle_auto_sync(); });
    QObject::connect(start_at_login_var, &QCheckBox::toggled, &_events,
                     [this] { _toggle_start_at_login(); });
    // Of the three boxes only this one goes through the general save; the other two store their
    // own key and log the result.
    QObject::connect(show_sync_success_var, &QCheckBox::toggled, &_events,
                     [this] { _save_settings(); });
    // Only the user's edits are saved; filling in the stored password is not an edit.
    QObject::connect(password_entry, &QLineEdit::textEdited, &_events,
                     [this] { _on_password_edited(); });
    QObject::connect(show_btn, &QPushButton::clicked, &_events,
                     [this] { _toggle_password_visibility(); });
    QObject::connect(sync_button, &QPushButton::clicked, &_events,
                     [this] { _generate_and_sync(); });
    QObject::connect(generate_button, &QPushButton::clicked, &_events,
                     [this] { _generate_planner(); });
    // Comes last, but still before the user can type, so on the worker the read is queued ahead of
    // any save. Its result comes back as a queued call, which runs only after this method has
    // returned to the event loop.
    _start_password_read();
    return panel;
}

// The flag changes first, so the new choice counts at once. If storing it fails, flag and box keep
// the new value for this run and the log tells of the error; unlike start at login, nothing is
// turned back.
void RemarkablePlannerApp::_toggle_auto_sync() {
    auto_sync_enabled = auto_sync_var->isChecked();
    try {
        config->set("auto_sync_on_connect", auto_sync_enabled);
    } catch (const std::exception& error) {
        _log(std::string("\u2717 Could not save settings: ") + error.what(), LogLevel::Error);
        return;
    }
    // Reached only when the value was stored, so this message also confirms the save.
    _log(auto_sync_enabled ? "Auto-sync enabled" : "Auto-sync disabled");
}

// Flips the flag once and derives both the field and the button from it, so they cannot drift
// apart. The button names the next action: going from false to true shows the text and changes
// "Show" to "Hide". The password itself is not touched, so nothing is saved.
void RemarkablePlannerApp::_toggle_password_visibility() {
    show_password = !show_password;
    password_entry->setEchoMode(show_password ? QLineEdit::Normal : QLineEdit::Password);
    show_btn->setText(show_password ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

}  // namespace orvela::app
