/*
 * Carries out credential operations as keychain jobs with a time limit and turns their answers
 * into return values or CredentialStoreError. Read, write and remove all go through run_or_throw,
 * which keeps "no such entry" apart from failure. The factory at the end wraps the store in a
 * FallbackCredentialStore.
 */
#include "platform/keychain_credential_store.h"

#include "platform/keychain_job_thread.h"

namespace orvela::platform {

namespace {

// Cuts to tenths without rounding: 1550 ms gives "1.5 s", 10000 ms gives "10 s".
std::string seconds_text(std::chrono::milliseconds timeout) {
    const auto tenths = timeout.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
           " s";
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(std::string service,
                                                 std::chrono::milliseconds timeout)
    : _application(acquire_core_application()), _service(std::move(service)), _timeout(timeout) {}

namespace {

KeychainAnswer run_or_throw(KeychainRequest request, std::chrono::milliseconds timeout) {
    std::optional<KeychainAnswer> answer = run_keychain_job(request, timeout);
    if (!answer) {
        throw CredentialStoreError("no answer within " + seconds_text(timeout));
    }
    // A missing entry is not an error: read turns it into nullopt, and remove of an absent account
    // returns normally.
    if (!answer->ok && !answer->not_found)
        throw CredentialStoreError(answer->error);
    return std::move(*answer);
}

}  // namespace

std::optional<std::string> KeychainCredentialStore::read(const std::string& account) {
    KeychainAnswer answer =
        run_or_throw({KeychainOperation::read, _service, account, {}}, _timeout);
    if (answer.not_found)
        return std::nullopt;
    return std::move(answer.secret);
}

void KeychainCredentialStore::write(const std::string& account, const std::string& secret) {
    run_or_throw({KeychainOperation::write, _service, account, secret}, _timeout);
}

void KeychainCredentialStore::remove(const std::string& account) {
    run_or_throw({KeychainOperation::remove, _service, account, {}}, _timeout);
}

std::shared_ptr<FallbackCredentialStore> make_platform_credential_store(
    WarningSink warn, std::chrono::milliseconds timeout) {
    return std::make_shared<FallbackCredentialStore>(
        std::make_shared<KeychainCredentialStore>(CREDENTIAL_SERVICE, timeout), std::move(warn));
}

}  // namespace orvela::platform
