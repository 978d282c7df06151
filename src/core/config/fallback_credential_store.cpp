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

void FallbackCredentialStore::_fail(const std::string& reason) {
    if (_failure)
        return;
    _failure = reason;
    const std::string message = credential_store_fallback_warning(reason);
    if (_warn) {
        _warn(message);
    } else {
        diagnostic(message);
    }
}

std::optional<std::string> FallbackCredentialStore::read(const std::string& account) {
    std::lock_guard lock(_mutex);
    if (!_primary)
        _fail("this build has no credential store");
    if (_failure || _known.contains(account))
        return _memory.read(account);
    try {
        std::optional<std::string> secret = _primary->read(account);
        if (secret) {
            _memory.write(account, *secret);
        } else {
            _memory.remove(account);
        }
        _known.insert(account);
        return secret;
    } catch (const CredentialStoreError& error) {
        _fail(error.what());
        return _memory.read(account);
    }
}

void FallbackCredentialStore::write(const std::string& account, const std::string& secret) {
    std::lock_guard lock(_mutex);
    if (!_primary)
        _fail("this build has no credential store");
    _memory.write(account, secret);
    _known.insert(account);
    if (_failure)
        return;
    try {
        _primary->write(account, secret);
    } catch (const CredentialStoreError& error) {
        _fail(error.what());
    }
}

void FallbackCredentialStore::remove(const std::string& account) {
    std::lock_guard lock(_mutex);
    if (!_primary)
        _fail("this build has no credential store");
    _memory.remove(account);
    _known.insert(account);
    if (_failure)
        return;
    try {
        _primary->remove(account);
    } catch (const CredentialStoreError& error) {
        _fail(error.what());
    }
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
