// The desktop window's entry point.
#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/deferred_credential_store.h"
#include "app/log_relay.h"
#include "app/remarkable_planner_app.h"
#include "app/single_instance.h"
#include "core/config/config_manager.h"
#include "core/desktop/single_instance_rule.h"
#include "core/utils/home_folder.h"
#include "platform/keychain_credential_store.h"

namespace {

struct CommandLine {
    bool hidden = false;
    // Set when the program ends before the window (help, version, a bad option).
    std::optional<int> exit_code;
};

// Read before the application object, so that --help and --version need no display.
CommandLine read_command_line(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Orvela makes a hyperlinked year planner from your calendars and puts it on the "
        "tablet.\nA second start brings the running window forward."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption hidden(
        QStringLiteral("hidden"),
        QStringLiteral("Start with the window hidden to the tray (shown when there is none)."));
    parser.addOption(hidden);
    // The toolkit's own options ("-platform offscreen", "-style Fusion"...) are read by the
    // application object; accepted here and left out of the help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"}) {
        QCommandLineOption toolkit(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        toolkit.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(toolkit);
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        QCommandLineOption toolkit(QString::fromLatin1(name));
        toolkit.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(toolkit);
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine line;
    if (!parser.parse(arguments)) {
        std::cerr << "orvela: " << parser.errorText().toStdString() << "\n"
                  << "Run orvela --help for the options.\n";
        line.exit_code = 2;
    } else if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object the parser cannot know the program's name.
        std::cout << parser.helpText()
                         .replace(QStringLiteral("<executable_name>"), QStringLiteral("orvela"))
                         .toStdString();
        line.exit_code = 0;
    } else if (parser.isSet(version)) {
        std::cout << "orvela " << ORVELA_VERSION << "\n";
        line.exit_code = 0;
    }
    line.hidden = parser.isSet(hidden);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command_line = read_command_line(argc, argv);
    if (command_line.exit_code)
        return *command_line.exit_code;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvela"));
    QApplication::setApplicationVersion(QStringLiteral(ORVELA_VERSION));

    // One window per settings folder: a second start shows the first one and ends.
    orvela::app::SingleInstance instance(orvela::home_folder() / orvela::CONFIG_FOLDER_NAME);
    switch (instance.claim()) {
        case orvela::app::SingleInstance::Start::ShownOther:
            std::cout << orvela::desktop::ALREADY_RUNNING_LINE << std::endl;
            return 0;
        case orvela::app::SingleInstance::Start::Failed:
            std::cerr << "orvela: " << instance.problem() << std::endl;
            return 1;
        case orvela::app::SingleInstance::Start::First:
            break;
    }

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
    instance.on_show_request([&app] { app._show_for_second_start(); });
    app._show_at_start(command_line.hidden);
    const int code = QApplication::exec();
    instance.release();

    // Every setting is on disk already. Workers that still wait for a feed or the credential
    // store must not keep the process alive, so it ends here without waiting for them.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}
