// The platform's credential store (Secret Service, macOS Keychain, Windows credential store)
// through QtKeychain. Needs no event loop from the caller: the jobs run on a thread of their own.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/config/credential_store.h"
#include "core/config/fallback_credential_store.h"

class QCoreApplication;

namespace orvela::platform {

// The service name under which the application's secrets are kept.
inline constexpr const char* CREDENTIAL_SERVICE = "Orvela";
// How long one operation may take before the store is given up for this run (the caller waits
// that long at most). A locked keyring may first ask the user to unlock it.
inline constexpr std::chrono::milliseconds DEFAULT_CREDENTIAL_TIMEOUT{10000};

class KeychainCredentialStore final : public CredentialStore {
  public:
    // Creates a QCoreApplication when the process has none (QtKeychain needs one); it is
    // destroyed with the last such store, so make and drop the store on the main thread then.
    explicit KeychainCredentialStore(
        std::string service = CREDENTIAL_SERVICE,
        std::chrono::milliseconds timeout = DEFAULT_CREDENTIAL_TIMEOUT);

    // Each throws CredentialStoreError when the store cannot be used or does not answer within
    // the time-out; an operation that timed out keeps running on its thread and ends by itself.
    std::optional<std::string> read(const std::string& account) override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;
    bool persistent() const override { return true; }

  private:
    std::shared_ptr<QCoreApplication> _application;
    std::string _service;
    std::chrono::milliseconds _timeout;
};

// The store the application and the CLI use: the platform's store, or memory for this run with
// one warning through `warn` (the console diagnostics when empty) when it cannot be used.
std::shared_ptr<FallbackCredentialStore> make_platform_credential_store(
    WarningSink warn = {}, std::chrono::milliseconds timeout = DEFAULT_CREDENTIAL_TIMEOUT);

}  // namespace orvela::platform
