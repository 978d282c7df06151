/*
 * Puts a memory copy in front of the platform's store, with one mutex guarding both. An account in
 * `_known` is read from memory, while a change goes to memory and then on to the platform's store.
 * Once `_failure` is set nothing clears it, and from then on memory alone answers.
 */
#include "core/config/fallback_credential_store.h"

#include "core/utils/diagnostics.h"

namespace orvela {

std::string credential_store_fallback_warning(std::string_view reason) {
    return "The system credential store cannot be used (" + std::string(reason) +
           "); the SSH password is kept in memory for this run only and is not saved.";
}

FallbackCredentialStore::FallbackCredentialStore(std::shared_ptr<CredentialStore> primary,
                                                 WarningSink warn)
    : _primary(std::move(primary)), _warn(std::move(warn)) {}

std::optional<std::string> FallbackCredentialStore::_fail(const std::string& reason) {
    // Later failures give no warning and leave the first reason in place, so `failure()` keeps
    // reporting what caused the switch.
    if (_failure)
        return std::nullopt;
    _failure = reason;
    return credential_store_fallback_warning(reason);
}

// Called without the lock, so a sink may use this store again.
void FallbackCredentialStore::_say(const std::optional<std::string>& warning) const {
    if (!warning)
        return;
    if (_warn) {
        _warn(*warning);
    } else {
        diagnostic(*warning);
    }
}

std::optional<std::string> FallbackCredentialStore::read(const std::string& account) {
    std::optional<std::string> warning;
    std::optional<std::string> secret;
    {
        std::lock_guard lock(_mutex);
        if (!_primary)
            warning = _fail("this build has no credential store");
        // With a null `_primary`, `_failure` is set by now, so the branch that dereferences the
        // pointer is not reached.
        if (_failure || _known.contains(account)) {
            secret = _memory.read(account);
        } else {
            try {
                secret = _primary->read(account);
                if (secret) {
                    _memory.write(account, *secret);
                } else {
                    _memory.remove(account);
                }
                // An absent secret counts as an answer too: after one empty read the account is
                // known, and the next read returns nothing without asking the platform's store.
                _known.insert(account);
            } catch (const CredentialStoreError& error) {
                warning = _fail(error.what());
                secret = _memory.read(account);
            }
        }
    }
    _say(warning);
    return secret;
}

void FallbackCredentialStore::_change(const std::string& account,
                                      const std::optional<std::string>& secret) {
    std::optional<std::string> warning;
    {
        std::lock_guard lock(_mutex);
        if (!_primary)
            warning = _fail("this build has no credential store");
        // Memory changes before the platform's store is tried, so if that call throws, a new
        // secret can still be read in this run and a removed one stays gone.
        if (secret) {
            _memory.write(account, *secret);
        } else {
            _memory.remove(account);
        }
        _known.insert(account);
        if (!_failure) {
            try {
                if (secret) {
                    _primary->write(account, *secret);
                } else {
                    _primary->remove(account);
                }
            } catch (const CredentialStoreError& error) {
                warning = _fail(error.what());
            }
        }
    }
    _say(warning);
}

void FallbackCredentialStore::write(const std::string& account, const std::string& secret) {
    _change(account, secret);
}

void FallbackCredentialStore::remove(const std::string& account) {
    _change(account, std::nullopt);
}

bool FallbackCredentialStore::persistent() const {
    std::lock_guard lock(_mutex);
    return !_failure && _primary && _primary->persistent();
}

std::optional<std::string> FallbackCredentialStore::failure() const {
    std::lock_guard lock(_mutex);
    return _failure;
}

}  // namespace orvela
