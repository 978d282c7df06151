// The desktop window's entry point.
#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/deferred_credential_store.h"
#include "app/remarkable_planner_app.h"
#include "platform/keychain_credential_store.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvela"));

    orvela::app::AppOptions options;
    options.program_folder = QCoreApplication::applicationDirPath().toStdString();
    options.credentials = std::make_shared<orvela::app::DeferredCredentialStore>(
        [] { return orvela::platform::make_platform_credential_store(); });

    QMainWindow root;
    orvela::app::RemarkablePlannerApp app(&root, std::move(options));
    root.show();
    const int code = QApplication::exec();

    // Every setting is on disk already. Workers that still wait for a feed or the credential
    // store must not keep the process alive, so it ends here without waiting for them.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
