// Runs on a private session bus with gnome-keyring's Secret Service (see with_session_bus.sh).
#include <gtest/gtest.h>

#include "core/config/config_manager.h"
#include "keychain_test_support.h"
#include "platform/keychain_credential_store.h"

namespace orvela::testing {
namespace {

using platform::KeychainCredentialStore;
using platform::make_platform_credential_store;

// Each check on a newly built store proves that the value outlives the object that wrote it. The
// first password holds letters and an emoji outside ASCII, so the text must come back byte for
// byte. Service name and account together pick the entry: a change in either one finds nothing.
TEST(SecretService, StoresReadsBackReplacesAndRemovesAPassword) {
    KeychainCredentialStore store("orvela-test");
    EXPECT_EQ(store.read("tablet"), std::nullopt);
    store.write("tablet", "first pässwörd 🔑");
    EXPECT_EQ(KeychainCredentialStore("orvela-test").read("tablet"), "first pässwörd 🔑");
    store.write("tablet", "second");
    EXPECT_EQ(KeychainCredentialStore("orvela-test").read("tablet"), "second");
    EXPECT_EQ(store.read("another account"), std::nullopt);
    EXPECT_EQ(KeychainCredentialStore("another service").read("tablet"), std::nullopt);
    store.remove("tablet");
    EXPECT_EQ(store.read("tablet"), std::nullopt);
    // Removing an entry that is already gone is not an error.
    EXPECT_NO_THROW(store.remove("tablet"));
}

// The block ends the first manager before the file is read, so the checks see what it left on
// disk.
TEST(SecretService, PlainPasswordInTheSettingsMovesIntoTheSecretService) {
    TempHome home;
    const std::filesystem::path file = home.path() / ".orvela" / "config.json";
    write_file(file, R"({"start_hour": 7, "ssh_password": "hunter2-moved"})");
    Warnings warnings;
    {
        ConfigManager config(std::nullopt, make_platform_credential_store(warnings.sink()));
        EXPECT_EQ(config.get("ssh_password"), ConfigValue("hunter2-moved"));
        EXPECT_EQ(config.get("start_hour"), ConfigValue(7));
    }
    EXPECT_EQ(read_file(file).find("ssh_password"), std::string::npos);
    // Searches all files under the home folder, so a leftover copy beside the settings file would
    // fail the test too.
    EXPECT_TRUE(files_containing(home.path(), "hunter2-moved").empty());

    // A later run finds it in the Secret Service.
    EXPECT_EQ(KeychainCredentialStore().read("ssh_password"), "hunter2-moved");
    ConfigManager later(std::nullopt, make_platform_credential_store(warnings.sink()));
    EXPECT_EQ(later.get("ssh_password"), ConfigValue("hunter2-moved"));
    EXPECT_TRUE(later.credentials().persistent());

    // An empty password removes the entry: the store then reads as nullopt, not as an empty
    // string.
    later.set("ssh_password", "");
    EXPECT_EQ(KeychainCredentialStore().read("ssh_password"), std::nullopt);
    // Both managers share this sink, so neither the move nor the later run may have warned.
    EXPECT_TRUE(warnings.lines.empty());
}

TEST(SecretService, StoreIsUsableFromSeveralThreadsAtOnce) {
    KeychainCredentialStore store("orvela-test-threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it. Each thread has its
        // own account, so it must read back exactly what it wrote.
        threads.emplace_back([&store, t] {
            const std::string account = "account " + std::to_string(t);
            store.write(account, "secret " + std::to_string(t));
            EXPECT_EQ(store.read(account), "secret " + std::to_string(t));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace
}  // namespace orvela::testing
