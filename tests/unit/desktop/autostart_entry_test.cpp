#include "core/desktop/autostart_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace orvela::desktop {
namespace {

TEST(AutostartEntryTest, PathFollowsXdgConfigHomeOrFallsBackToDotConfig) {
    struct Case {
        const char* xdg;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/conf", "/x/conf/autostart/app.orvela.Orvela.desktop"},
        {"", "/home/u/.config/autostart/app.orvela.Orvela.desktop"},
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        {"conf", "/home/u/.config/autostart/app.orvela.Orvela.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg);
        EXPECT_EQ(autostart_entry_path(c.xdg, "/home/u").string(), c.expected);
    }
}

TEST(AutostartEntryTest, ExecArgumentsAreQuotedOnlyWhenNeeded) {
    struct Case {
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/orvela", "/usr/bin/orvela"},
        {"/opt/My Apps/orvela", "\"/opt/My Apps/orvela\""},
        {"/a/$HOME/`x`/\"q\"", "\"/a/\\$HOME/\\`x\\`/\\\"q\\\"\""},
        {"/a\\b", "\"/a\\\\b\""},
        {"/a/100%/orvela", "/a/100%%/orvela"},
        {"/a/it's", "\"/a/it's\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(exec_argument(c.argument), c.expected);
    }
}

TEST(AutostartEntryTest, EntryRunsTheProgramHidden) {
    EXPECT_EQ(autostart_entry_text("/usr/bin/orvela"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Orvela\n"
              "Comment=Start Orvela hidden to the tray at login\n"
              "Exec=/usr/bin/orvela --hidden\n"
              "Icon=app.orvela.Orvela\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // The value's own escapes come over the quoting: a backslash in a quoted argument is four
    // in the file, and a line break cannot end the value early.
    const std::string text = autostart_entry_text("/odd \\dir\nx/orvela");
    EXPECT_NE(text.find("Exec=\"/odd \\\\\\\\dir\\nx/orvela\" --hidden\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace orvela::desktop
