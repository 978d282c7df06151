// A temporary HOME, a settings file in it, a fixed clock and local zone for the store's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/config/config_manager.h"
#include "core/config/credential_store.h"
#include "core/utils/clock.h"
#include "support/temp_home.h"

namespace orvela::testing {

// 2026-03-05 09:20:30.123456 UTC, which is 10:20:30.123456 in Berlin.
inline std::chrono::system_clock::time_point fixed_now() {
    using namespace std::chrono;
    return sys_days{year{2026} / March / 5} + hours{9} + minutes{20} + seconds{30} +
           microseconds{123456};
}

// Sets TZ for the object's lifetime, so "local time" is the same on every machine.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ"))
            _previous = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (_previous) {
            ::setenv("TZ", _previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> _previous;
};

// A credential store that keeps secrets like the platform's would, for tests of the store's
// use of it (persistent, unlike InMemoryCredentialStore).
class KeptCredentialStore final : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string& account) override {
        return _memory.read(account);
    }
    void write(const std::string& account, const std::string& secret) override {
        _memory.write(account, secret);
    }
    void remove(const std::string& account) override { _memory.remove(account); }
    bool persistent() const override { return true; }

  private:
    InMemoryCredentialStore _memory;
};

class ConfigTest : public ::testing::Test {
  protected:
    std::filesystem::path config_file() const { return home.path() / ".orvela" / "config.json"; }

    // A store over the default file (or `file`), with the fixed clock.
    std::unique_ptr<ConfigManager> open(std::optional<std::filesystem::path> file = std::nullopt) {
        return std::make_unique<ConfigManager>(file, credentials, clock);
    }

    std::string saved() const { return read_file(config_file()); }

    ScopedTimeZone zone{"Europe/Berlin"};
    TempHome home;
    std::shared_ptr<KeptCredentialStore> credentials = std::make_shared<KeptCredentialStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(fixed_now());
};

}  // namespace orvela::testing
