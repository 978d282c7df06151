#include "core/config/fallback_credential_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "config_fixture.h"
#include "core/utils/diagnostics.h"

namespace orvela::testing {
namespace {

// The platform's store as it behaves with no service: every call fails.
class UnavailableStore final : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string&) override { return fail(); }
    void write(const std::string&, const std::string&) override { fail(); }
    void remove(const std::string&) override { fail(); }
    bool persistent() const override { return true; }
    int calls = 0;

  private:
    std::optional<std::string> fail() {
        ++calls;
        throw CredentialStoreError("no Secret Service on the session bus");
    }
};

// A working platform store that counts how often it is asked.
class CountingStore final : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string& account) override {
        ++reads;
        return _kept.read(account);
    }
    void write(const std::string& account, const std::string& secret) override {
        _kept.write(account, secret);
    }
    void remove(const std::string& account) override { _kept.remove(account); }
    bool persistent() const override { return true; }
    int reads = 0;

  private:
    KeptCredentialStore _kept;
};

TEST(FallbackCredentialStore, UnusableStoreFallsBackToMemoryWithOneWarning) {
    auto primary = std::make_shared<UnavailableStore>();
    std::vector<std::string> warnings;
    FallbackCredentialStore store(primary,
                                  [&](std::string_view line) { warnings.emplace_back(line); });
    EXPECT_FALSE(store.failure());

    store.write("ssh_password", "hunter2");
    EXPECT_EQ(store.read("ssh_password"), "hunter2");
    store.write("ssh_password", "second");
    EXPECT_EQ(store.read("ssh_password"), "second");
    store.remove("ssh_password");
    EXPECT_EQ(store.read("ssh_password"), std::nullopt);

    EXPECT_EQ(primary->calls, 1);  // given up after the first failure
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              credential_store_fallback_warning("no Secret Service on the session bus"));
    EXPECT_NE(warnings[0].find("in memory for this run only"), std::string::npos);
    EXPECT_EQ(warnings[0].find("hunter2"), std::string::npos);
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.failure(), "no Secret Service on the session bus");
}

TEST(FallbackCredentialStore, WithoutAPlatformStoreItWarnsOnFirstUseOnly) {
    std::vector<std::string> lines;
    ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
    FallbackCredentialStore store(nullptr);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.read("ssh_password"), std::nullopt);
    store.write("ssh_password", "pw");
    EXPECT_EQ(store.read("ssh_password"), "pw");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no credential store"), std::string::npos);
}

TEST(FallbackCredentialStore, WorkingStoreIsAskedOncePerAccountAndKeepsTheSecrets) {
    auto primary = std::make_shared<CountingStore>();
    primary->write("ssh_password", "stored before");
    std::vector<std::string> warnings;
    FallbackCredentialStore store(primary,
                                  [&](std::string_view line) { warnings.emplace_back(line); });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.read("ssh_password"), "stored before");
    EXPECT_EQ(store.read("other"), std::nullopt);
    EXPECT_EQ(store.read("other"), std::nullopt);
    EXPECT_EQ(primary->reads, 2);

    store.write("ssh_password", "new");
    EXPECT_EQ(primary->read("ssh_password"), "new");
    store.remove("ssh_password");
    EXPECT_EQ(primary->read("ssh_password"), std::nullopt);
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ConfigTest, PasswordFromTheFileStaysThereAndATypedOneLastsThisRunWhenNoStoreWorks) {
    write_file(config_file(), R"({"ssh_password": "hunter2"})");
    std::vector<std::string> warnings;
    credentials.reset();
    auto store = std::make_shared<FallbackCredentialStore>(
        std::make_shared<UnavailableStore>(),
        [&](std::string_view line) { warnings.emplace_back(line); });
    ConfigManager config(std::nullopt, store, clock);

    EXPECT_EQ(config.get("ssh_password"), ConfigValue("hunter2"));
    EXPECT_NE(saved().find("hunter2"), std::string::npos);  // until a store can take it
    config.set("ssh_password", "typed later");
    config.save_config();
    EXPECT_EQ(saved().find("typed later"), std::string::npos);
    EXPECT_EQ(config.get("ssh_password"), ConfigValue("typed later"));
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace orvela::testing
