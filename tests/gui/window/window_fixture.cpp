/*
 * Builds a complete application window inside a temporary home folder and offers helpers that read
 * its settings file and log. The constructor redirects HOME and the resource folder, a test then
 * adjusts the public members and writes files, and open() copies those members into the
 * application's options. Changes to the members that come after open() do not reach those options.
 * The destructor takes down the window first and then puts the environment back.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <ctime>
#include <fstream>
#include <sstream>

#include "core/desktop/window_start.h"

namespace orvela::testing {

// std::tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026. With tm_isdst at
// -1, mktime works out itself whether summer time applies.
std::chrono::system_clock::time_point test_now() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 10;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The old values are saved in the initializer list, before the body overwrites both variables.
WindowFixture::WindowFixture()
    : _previous_home(qgetenv("HOME")), _previous_resources(qgetenv("ORVELA_RESOURCE_BASE")) {
    qputenv("HOME", _dir.path().toUtf8());
    std::filesystem::create_directories(resource_base());
    qputenv("ORVELA_RESOURCE_BASE", QByteArray::fromStdString(resource_base().string()));
}

WindowFixture::~WindowFixture() {
    // The application was given a raw pointer to the root window, so it has to go first. The
    // events still pending are then processed while HOME points to the temporary folder.
    _app.reset();
    _root.reset();
    QCoreApplication::processEvents();
    qputenv("HOME", _previous_home);
    // An unset variable was saved as an empty array, so empty means removing it again.
    if (_previous_resources.isEmpty())
        qunsetenv("ORVELA_RESOURCE_BASE");
    else
        qputenv("ORVELA_RESOURCE_BASE", _previous_resources);
}

std::filesystem::path WindowFixture::home() const {
    return _dir.path().toStdString();
}

std::filesystem::path WindowFixture::config_file() const {
    return home() / ".orvela" / "config.json";
}

std::filesystem::path WindowFixture::resource_base() const {
    return home() / "resources";
}

void WindowFixture::write_settings(const ConfigValue& settings) {
    std::filesystem::create_directories(config_file().parent_path());
    std::ofstream(config_file()) << settings.dump(2);
}

// A file that does not exist yet gives an empty string, so tests can call this before anything was
// stored.
std::string WindowFixture::settings_text() const {
    std::ifstream in(config_file());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ConfigValue WindowFixture::settings() const {
    const std::string text = settings_text();
    // Empty text is not valid JSON, so a missing file is treated as an object without settings.
    return text.empty() ? ConfigValue::object() : ConfigValue::parse(text);
}

void WindowFixture::open(bool wait_for_start) {
    _root = std::make_unique<QMainWindow>();
    app::AppOptions options;
    options.config_file = config_file();
    options.clock = clock;
    options.credentials = credentials;
    options.program_folder = home() / "bin";
    options.local_time_zone = local_time_zone;
    options.tablet_endpoint = tablet_endpoint;
    options.schedule = schedule;
    options.force_tray = force_tray;
    _app = std::make_unique<app::RemarkablePlannerApp>(_root.get(), std::move(options), dialogs);
    _root->show();
    if (wait_for_start) {
        // A failed start never logs the ready line, so waiting for that alone would run into the
        // timeout in tests that provoke an error.
        const auto started = [this] {
            const QStringList lines = log_lines();
            return lines.contains(QStringLiteral("SUCCESS: \u2713 Ready!")) ||
                   !lines.filter(QStringLiteral("Initialization error")).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(started(), 30000);
    }
}

QStringList WindowFixture::raw_log_lines() const {
    QStringList lines = _app->log_text->toPlainText().split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

QStringList WindowFixture::log_lines() const {
    QStringList lines;
    for (const QString& line : raw_log_lines())
        lines << line.mid(line.indexOf(QLatin1String("] ")) + 2);
    return lines;
}

// Waits for the held request first, because only then is the run known to be in progress. Generate
// is called as a method, since its button is disabled and a click on it would do nothing.
void expect_presses_refused_during_a_run(WindowFixture& window, FeedServer& feeds) {
    auto& app = window.app();
    QTRY_VERIFY_WITH_TIMEOUT(feeds.held_requested(), 60000);
    QVERIFY(!app.generate_button->isEnabled());
    QVERIFY(app.sync_button->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(app.run_step_label->text(),
                              QStringLiteral("Fetching calendars\u2026"), 30000);
    app.sync_button->click();
    app._generate_planner();
    QCOMPARE(
        window.log_lines().mid(window.log_lines().size() - 2),
        (QStringList{"INFO: A run is already in progress", "INFO: A run is already in progress"}));
}

void pick(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no entry %1").arg(text)));
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is emitted by hand.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void type_into(QComboBox* combo, const QString& text) {
    combo->setEditText(text);
}

}  // namespace orvela::testing
