// A credential store whose reads wait until the test lets them go, as a hung keyring does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/config/credential_store.h"

namespace orvela::testing {

class HeldCredentialStore final : public CredentialStore {
  public:
    explicit HeldCredentialStore(std::string stored) : _stored(std::move(stored)) {}
    std::optional<std::string> read(const std::string&) override {
        std::unique_lock lock(_mutex);
        _read_started = true;
        // Bounded, so that a window that waits for it fails the test instead of hanging.
        _changed.wait_for(lock, std::chrono::seconds(60), [this] { return _released; });
        return _stored;
    }
    void write(const std::string&, const std::string& secret) override {
        std::lock_guard lock(_mutex);
        _stored = secret;
        ++_writes;
    }
    void remove(const std::string&) override {
        std::lock_guard lock(_mutex);
        _stored.clear();
        ++_writes;
    }
    bool persistent() const override { return true; }
    void release() {
        {
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _changed.notify_all();
    }
    bool read_started() {
        std::lock_guard lock(_mutex);
        return _read_started;
    }
    std::string stored() {
        std::lock_guard lock(_mutex);
        return _stored;
    }

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _stored;
    bool _released = false;
    bool _read_started = false;
    int _writes = 0;
};

}  // namespace orvela::testing
