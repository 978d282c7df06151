/*
 * Keeps secrets in a map that every operation locks first, so threads can share one store. Reading
 * an absent account yields nothing, and removing one changes nothing.
 */
#include "core/config/credential_store.h"

namespace orvela {

std::optional<std::string> InMemoryCredentialStore::read(const std::string& account) {
    std::lock_guard lock(_mutex);
    const auto found = _secrets.find(account);
    if (found == _secrets.end())
        return std::nullopt;
    return found->second;
}

void InMemoryCredentialStore::write(const std::string& account, const std::string& secret) {
    std::lock_guard lock(_mutex);
    _secrets[account] = secret;
}

void InMemoryCredentialStore::remove(const std::string& account) {
    std::lock_guard lock(_mutex);
    _secrets.erase(account);
}

}  // namespace orvela
