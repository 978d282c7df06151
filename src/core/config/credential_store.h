// Where secrets (the tablet's SSH password) are kept: an interface over the platform's
// credential store, and a store that keeps them in memory for this run only.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvela {

// The credential store cannot be used (no service, access refused, no answer in time). The
// message never contains a secret.
class CredentialStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;
    // The secret stored under `account`, or nothing when none is stored.
    virtual std::optional<std::string> read(const std::string& account) = 0;
    // Stores `secret` under `account`, replacing an earlier one.
    virtual void write(const std::string& account, const std::string& secret) = 0;
    // Forgets the secret under `account`; no error when none is stored.
    virtual void remove(const std::string& account) = 0;
    // False when secrets last only as long as the process.
    virtual bool persistent() const = 0;
};

// Secrets in a map, gone when the process ends. Thread-safe.
class InMemoryCredentialStore final : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string& account) override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;
    bool persistent() const override { return false; }

  private:
    std::mutex _mutex;
    std::map<std::string, std::string> _secrets;
};

}  // namespace orvela
