// The credential store the application uses: the platform's store when it can be used, else
// memory for the rest of the run, said once through a warning.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/config/credential_store.h"

namespace orvela {

using WarningSink = std::function<void(std::string_view message)>;

class FallbackCredentialStore final : public CredentialStore {
  public:
    // `primary` may be null (a build without a platform store). `warn` receives the one
    // warning; when empty, the warning goes to the console diagnostics.
    explicit FallbackCredentialStore(std::shared_ptr<CredentialStore> primary,
                                     WarningSink warn = {});

    // Secrets read or written once are answered from memory afterwards, so the platform's
    // store is asked at most once per account and run. A failure of the platform's store
    // switches to memory for good; what was known by then stays known.
    std::optional<std::string> read(const std::string& account) override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;
    bool persistent() const override;

    // Why the platform's store is not used, once it is not.
    std::optional<std::string> failure() const;

  private:
    // Records the first failure; gives the warning to say, once.
    std::optional<std::string> _fail(const std::string& reason);
    void _say(const std::optional<std::string>& warning) const;
    void _change(const std::string& account, const std::optional<std::string>& secret);

    mutable std::mutex _mutex;
    std::shared_ptr<CredentialStore> _primary;
    WarningSink _warn;
    InMemoryCredentialStore _memory;
    std::set<std::string> _known;  // accounts whose answer memory holds
    std::optional<std::string> _failure;
};

// The warning said when the platform's store cannot be used.
std::string credential_store_fallback_warning(std::string_view reason);

}  // namespace orvela
