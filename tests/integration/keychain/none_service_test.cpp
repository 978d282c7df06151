// Runs with no way to reach a session bus: no credential store can be used.
#include <gtest/gtest.h>

#include "core/config/config_manager.h"
#include "core/utils/diagnostics.h"
#include "keychain_test_support.h"
#include "platform/keychain_credential_store.h"

namespace orvela::testing {
namespace {

TEST(NoSecretService, PasswordIsKeptInMemoryForThisRunWithOneWarning) {
    TempHome home;
    const std::filesystem::path file = home.path() / ".orvela" / "config.json";
    write_file(file, R"({"ssh_password": "from-old-file", "end_hour": 17})");
    std::vector<std::string> console;
    ScopedDiagnosticSink sink([&](std::string_view line) { console.emplace_back(line); });
    {
        ConfigManager config(std::nullopt, platform::make_platform_credential_store());
        EXPECT_EQ(config.get("ssh_password"), ConfigValue("from-old-file"));
        config.set("ssh_password", "typed-later");
        EXPECT_EQ(config.get("ssh_password"), ConfigValue("typed-later"));
        EXPECT_FALSE(config.credentials().persistent());
        config.set("end_hour", 16);
    }
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("in memory for this run only"), std::string::npos);
    for (const std::string& line : console) {
        EXPECT_EQ(line.find("from-old-file"), std::string::npos);
        EXPECT_EQ(line.find("typed-later"), std::string::npos);
    }
    EXPECT_TRUE(files_containing(home.path(), "from-old-file").empty());
    EXPECT_TRUE(files_containing(home.path(), "typed-later").empty());
    EXPECT_EQ(ConfigValue::parse(read_file(file))["end_hour"], 16);
}

TEST(NoSecretService, KeychainStoreReportsTheFailure) {
    platform::KeychainCredentialStore store;
    EXPECT_THROW(store.read("ssh_password"), CredentialStoreError);
    EXPECT_THROW(store.write("ssh_password", "x"), CredentialStoreError);
}

}  // namespace
}  // namespace orvela::testing
