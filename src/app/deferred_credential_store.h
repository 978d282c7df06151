// A credential store made on a thread of its own: the window starts without waiting for the
// platform's store, and the first use (always off the window thread) waits for it instead.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/config/credential_store.h"

namespace orvela::app {

class DeferredCredentialStore final : public CredentialStore {
  public:
    using Maker = std::function<std::shared_ptr<CredentialStore>()>;

    explicit DeferredCredentialStore(Maker make)
        : _store(std::async(std::launch::async, std::move(make)).share()) {}

    std::optional<std::string> read(const std::string& account) override {
        return _store.get()->read(account);
    }
    void write(const std::string& account, const std::string& secret) override {
        _store.get()->write(account, secret);
    }
    void remove(const std::string& account) override { _store.get()->remove(account); }
    bool persistent() const override { return _store.get()->persistent(); }

  private:
    std::shared_future<std::shared_ptr<CredentialStore>> _store;
};

}  // namespace orvela::app
