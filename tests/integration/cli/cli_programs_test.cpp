// The two programs behind orvela-cli: the quick one that writes planners from day maps, and the
// full one it hands every other command line to.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::run_command;
using testing::TempDir;

const std::string QUICK_PROGRAM = std::string(ORVELA_BINARY_DIR) + "/src/cli/orvela-cli";
const std::string SAMPLE = std::string(ORVELA_SOURCE_DIR) + "/samples/sample-day-map.json";

TEST(CliPrograms, TheQuickProgramLoadsNoNetworkCalendarOrCredentialLibrary) {
    if (!testing::have_program("ldd"))
        GTEST_SKIP() << "ldd is missing";
    int status = -1;
    const std::string libraries = run_command("ldd '" + QUICK_PROGRAM + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << libraries;
    ASSERT_NE(libraries.find("libharfbuzz"), std::string::npos) << libraries;
    for (const char* heavy : {"libcurl", "libssh", "libssl", "libcrypto", "libical", "libicui18n",
                              "libdate-tz", "libqpdf", "libQt6", "libqt6keychain", "libdbus"}) {
        EXPECT_EQ(libraries.find(heavy), std::string::npos) << heavy << " in\n" << libraries;
    }
}

TEST(CliPrograms, WithoutTheFullProgramOnlyPlannersFromDayMapsCanBeMade) {
    const TempDir dir;
    const std::filesystem::path alone = dir.path() / "orvela-cli";
    std::filesystem::copy_file(QUICK_PROGRAM, alone);
    const std::string config = " --config '" + (dir.path() / "config.json").string() + "'";

    int status = -1;
    const std::string planner = (dir.path() / "planner.pdf").string();
    std::string output =
        run_command("'" + alone.string() + "' generate --day-map '" + SAMPLE +
                        "' --year 2026 --output '" + planner + "'" + config + " 2>&1",
                    &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(std::filesystem::exists(planner)) << output;

    output = run_command("'" + alone.string() + "' events" + config + " 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("orvela-cli: error: the program orvela-cli-full was not found beside " +
                          alone.string()),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace orvela
