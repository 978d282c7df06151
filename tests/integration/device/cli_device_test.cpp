// orvela-cli's tablet subcommands against the fake tablet.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

using CliDeviceTest = FakeTabletTest;

TEST_F(CliDeviceTest, DetectPrintsTheConnectionInfoOrFails) {
    struct Case {
        const char* name;
        std::string web_answer;
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    };
    const Case cases[] = {
        {"web interface on", "200", {"detect"}, 0, "USB Web Interface\n"},
        {"web interface answers 404", "404", {"detect"}, 0, "USB Connected\n"},
        {"nothing on the SSH port", "200", {"detect", "--ssh-port", "9"}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tablet.set_web_answer(c.web_answer);
        const CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.out, c.out);
        if (c.exit_code == 3) {
            EXPECT_EQ(result.err,
                      "orvela-cli: error: reMarkable not detected at 10.11.99.1: connect it by "
                      "USB and wake it up\n");
        }
    }
}

}  // namespace
}  // namespace orvela::testing
