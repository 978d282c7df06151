// The test programs' entry: runs the tests inside the session that ORVELA_SESSION_MODE asks for.
// "keyring" and "hung" re-run the program under with_session_bus.sh (a private session bus with
// its own HOME); "none" removes every way to reach a session bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    const std::string_view mode = ORVELA_SESSION_MODE;
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_list_tests"))
            listing = true;
    }
    if (mode == "none") {
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
            ::unsetenv(name);
        }
    } else if (!listing && !std::getenv("ORVELA_INSIDE_SESSION_BUS")) {
        std::vector<char*> arguments;
        std::string shell = "/bin/sh";
        std::string script = ORVELA_SESSION_SCRIPT;
        std::string mode_text(mode);
        arguments.push_back(shell.data());
        arguments.push_back(script.data());
        arguments.push_back(mode_text.data());
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        arguments.push_back(self.data());
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(shell.c_str(), arguments.data());
        std::perror("cannot start the session bus script");
        return 1;
    }

    ::testing::InitGoogleTest(&argc, argv);
    if (mode == "none") {
        // The credential store makes its own application here, as in the command-line tool.
        return RUN_ALL_TESTS();
    }
    // One application for the whole run; it ends (and stops the keychain thread) with main.
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
