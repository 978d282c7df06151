// A temporary HOME with a settings file in it, a fixed clock and a fixed local zone, for the
// tests of the window's rules that read and write settings.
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
#include "core/utils/clock.h"
#include "support/temp_home.h"

namespace orvela::testing {

// Sets an environment variable (or removes it when `value` is null) for the object's lifetime.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* previous = std::getenv(name))
            _previous = previous;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
        ::tzset();
    }
    ~ScopedEnv() {
        if (_previous) {
            ::setenv(_name.c_str(), _previous->c_str(), 1);
        } else {
            ::unsetenv(_name.c_str());
        }
        ::tzset();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string _name;
    std::optional<std::string> _previous;
};

// 2026-03-05 09:20:30 UTC, 10:20:30 in Berlin.
inline std::chrono::system_clock::time_point fixed_now() {
    using namespace std::chrono;
    return sys_days{year{2026} / March / 5} + hours{9} + minutes{20} + seconds{30};
}

class DesktopConfigTest : public ::testing::Test {
  protected:
    std::filesystem::path config_file() const { return home.path() / ".orvela" / "config.json"; }

    // Writes the settings file as given, before the store is opened.
    void store_file(std::string_view json) {
        std::filesystem::create_directories(config_file().parent_path());
        write_file(config_file(), json);
    }
    std::unique_ptr<ConfigManager> open() {
        return std::make_unique<ConfigManager>(std::nullopt, nullptr, clock);
    }
    // The settings file as it is now, read as JSON.
    ConfigValue saved() const { return ConfigValue::parse(read_file(config_file())); }

    ScopedEnv zone{"TZ", "Europe/Berlin"};
    TempHome home;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(fixed_now());
};

}  // namespace orvela::testing
