// Runs with no way to reach a session bus: no credential store can be used.
#include <gtest/gtest.h>

#include "core/config/config_manager.h"
#include "core/utils/diagnostics.h"
#include "keychain_test_support.h"
#include "platform/keychain_credential_store.h"

namespace orvela::testing {
namespace {

// A password the user wrote into the file stays there (it would be lost otherwise); one typed
// now lasts this run only and reaches no file.
TEST(NoSecretService, PasswordFromTheFileStaysThereAndATypedOneIsKeptInMemory) {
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
    ASSERT_EQ(console.size(), 2u);
    EXPECT_NE(console[0].find("in memory for this run only"), std::string::npos);
    EXPECT_NE(console[1].find("stays in the clear in the settings file"), std::string::npos);
    for (const std::string& line : console) {
        EXPECT_EQ(line.find("from-old-file"), std::string::npos);
        EXPECT_EQ(line.find("typed-later"), std::string::npos);
    }
    EXPECT_EQ(files_containing(home.path(), "from-old-file"),
              std::vector<std::string>{file.string()});
    EXPECT_TRUE(files_containing(home.path(), "typed-later").empty());
    const ConfigValue stored = ConfigValue::parse(read_file(file));
    EXPECT_EQ(stored["end_hour"], 16);
    EXPECT_EQ(stored["ssh_password"], "from-old-file");
}

TEST(NoSecretService, KeychainStoreReportsTheFailure) {
    platform::KeychainCredentialStore store;
    EXPECT_THROW(store.read("ssh_password"), CredentialStoreError);
    EXPECT_THROW(store.write("ssh_password", "x"), CredentialStoreError);
}

}  // namespace
}  // namespace orvela::testing
