// Runs on a private session bus where the Secret Service's name is owned by a process that
// never answers (see with_session_bus.sh).
#include <gtest/gtest.h>

#include "core/config/config_manager.h"
#include "keychain_test_support.h"
#include "platform/keychain_credential_store.h"

namespace orvela::testing {
namespace {

TEST(SilentSecretService, IsGivenUpAfterTheTimeOutAndThePasswordKeptForThisRun) {
    TempHome home;
    Warnings warnings;
    ConfigManager config(std::nullopt, platform::make_platform_credential_store(
                                           warnings.sink(), std::chrono::milliseconds(1500)));
    config.set("ssh_password", "typed-in-window");
    config.set("start_hour", 9);
    EXPECT_EQ(config.get("ssh_password"), ConfigValue("typed-in-window"));
    EXPECT_FALSE(config.credentials().persistent());

    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("no answer within 1.5 s"), std::string::npos);
    EXPECT_NE(warnings.lines[0].find("in memory for this run only"), std::string::npos);
    EXPECT_TRUE(files_containing(home.path(), "typed-in-window").empty());
    // The job that got no answer is still running; leaving the program must not wait for it.
}

}  // namespace
}  // namespace orvela::testing
