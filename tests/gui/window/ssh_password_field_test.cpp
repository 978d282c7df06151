// The SSH password field: the stored password is read and every change saved off the window
// thread, the newest text wins, and Show/Hide switches the echo.
#include <QTimer>
#include <QtTest>

#include "gui_test_main.h"
#include "held_credential_store.h"
#include "window_fixture.h"

using orvela::testing::HeldCredentialStore;
using orvela::testing::WindowFixture;

// The first two tests plug in a store whose read stays pending until release(), so they choose
// when the answer arrives relative to what the window does. The other two use the fixture's
// in-memory store.
class SshPasswordFieldTest : public QObject {
    Q_OBJECT

  private slots:
    void password_read_does_not_hold_the_window() {
        WindowFixture window;
        auto store = std::make_shared<HeldCredentialStore>("secret");
        window.credentials = store;
        // The store must be assigned before this call, because open() hands the credentials to the
        // application while building it.
        window.open(false);
        QTRY_VERIFY_WITH_TIMEOUT(store->read_started(), 30000);
        // While the store does not answer, the window thread goes on: timers fire and the
        // deferred start finishes.
        bool fired = false;
        // A zero timer fires only when the window thread gets back to its event loop, so a read
        // blocking that thread would leave `fired` false.
        QTimer::singleShot(0, [&fired] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(window.log_lines().contains("SUCCESS: \u2713 Ready!"), 30000);
        // The start has reported ready while the field is still empty: it does not wait for the
        // password.
        QCOMPARE(window.app().password_entry->text(), QString());
        store->release();
        QTRY_COMPARE_WITH_TIMEOUT(window.app().password_entry->text(), QStringLiteral("secret"),
                                  30000);
        QCOMPARE(window.app().password_entry->echoMode(), QLineEdit::Password);
        // The password belongs in the credential store and must not leak into config.json.
        QVERIFY(window.settings_text().find("secret") == std::string::npos);
    }

    void typing_before_the_read_returns_wins() {
        WindowFixture window;
        auto store = std::make_shared<HeldCredentialStore>("old");
        window.credentials = store;
        window.open(false);
        QTRY_VERIFY_WITH_TIMEOUT(store->read_started(), 30000);
        // Typed while the read is pending, so the late answer "old" meets a field that has already
        // been edited.
        QTest::keyClicks(window.app().password_entry, "new");
        store->release();
        // Polled, because the store may pass through "old" or a partly typed text before it
        // settles on "new".
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(store->stored()), QStringLiteral("new"),
                                  30000);
        // The read's answer arrived after the typing and is not shown.
        QTRY_VERIFY_WITH_TIMEOUT(window.log_lines().contains("SUCCESS: \u2713 Ready!"), 30000);
        // One more pass over the event loop delivers an answer still waiting there; without it the
        // comparison could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(window.app().password_entry->text(), QStringLiteral("new"));
    }

    void password_saves_keep_the_latest_text() {
        WindowFixture window;
        window.open();
        QTest::keyClicks(window.app().password_entry, "abcdef");
        QTRY_COMPARE_WITH_TIMEOUT(window.credentials->read("ssh_password"),
                                  std::optional<std::string>("abcdef"), 30000);
        QTest::keyClick(window.app().password_entry, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(window.credentials->read("ssh_password"),
                                  std::optional<std::string>("abcde"), 30000);
        window.app().password_entry->selectAll();
        QTest::keyClick(window.app().password_entry, Qt::Key_Delete);
        // Emptying the field removes the entry: the read gives no value, not an empty string.
        QTRY_COMPARE_WITH_TIMEOUT(window.credentials->read("ssh_password"),
                                  std::optional<std::string>(), 30000);
        // "abcde" is also the start of "abcdef", so one search covers both saved texts.
        QVERIFY(window.settings_text().find("abcde") == std::string::npos);
    }

    void show_button_toggles_the_echo() {
        WindowFixture window;
        window.open();
        auto& app = window.app();
        // The button's text names what the next click does, so it reads "Hide" while the password
        // is shown.
        app.show_btn->click();
        QCOMPARE(app.password_entry->echoMode(), QLineEdit::Normal);
        QCOMPARE(app.show_btn->text(), QStringLiteral("Hide"));
        app.show_btn->click();
        QCOMPARE(app.password_entry->echoMode(), QLineEdit::Password);
        QCOMPARE(app.show_btn->text(), QStringLiteral("Show"));
    }
};

ORVELA_GUI_TEST_MAIN(SshPasswordFieldTest)
#include "ssh_password_field_test.moc"
