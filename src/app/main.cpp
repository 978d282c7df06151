// The desktop window's entry point.
#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/deferred_credential_store.h"
#include "app/log_relay.h"
#include "app/remarkable_planner_app.h"
#include "platform/keychain_credential_store.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvela"));

    // The platform's credential store is made off the window thread; when it cannot be used,
    // its one warning goes to the activity log.
    auto store_warnings = std::make_shared<orvela::app::LogRelay>();
    orvela::app::AppOptions options;
    options.program_folder = QCoreApplication::applicationDirPath().toStdString();
    options.log_to_stdout = true;
    options.credentials = std::make_shared<orvela::app::DeferredCredentialStore>([store_warnings] {
        return orvela::platform::make_platform_credential_store(
            [store_warnings](std::string_view warning) {
                store_warnings->say(std::string(warning));
            });
    });

    QMainWindow root;
    orvela::app::RemarkablePlannerApp app(&root, std::move(options));
    store_warnings->attach(
        [&app](const std::string& line) { app._log(line, orvela::LogLevel::Warning); });
    root.show();
    const int code = QApplication::exec();

    // Every setting is on disk already. Workers that still wait for a feed or the credential
    // store must not keep the process alive, so it ends here without waiting for them.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
