// The one thread on which every QtKeychain job of the process runs. QtKeychain queues its jobs
// on the thread that started the first one and reports them through that thread's event loop,
// so all jobs share one long-lived thread with its own loop; callers on any thread wait for a
// job's answer a bounded time. The thread stops when the QCoreApplication is destroyed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QCoreApplication;

namespace orvela::platform {

enum class KeychainOperation { read, write, remove };

struct KeychainRequest {
    KeychainOperation operation = KeychainOperation::read;
    std::string service;
    std::string account;
    std::string secret;  // write only
};

struct KeychainAnswer {
    bool ok = false;
    bool not_found = false;  // no entry under the account (read and remove)
    std::string error;       // QtKeychain's message when neither ok nor not_found
    std::string secret;      // read only
};

// The process's QCoreApplication, which QtKeychain's jobs need. When there is none, one is made
// and shared by the holders of the pointer; it goes (and the keychain thread stops for good) when
// the last holder lets go, so it ends before the process's static objects do.
std::shared_ptr<QCoreApplication> acquire_core_application();

// Runs one job and waits for its answer at most `timeout`; nothing when none came in time. A
// job that did not answer keeps running on the keychain thread and is deleted there when it
// finishes, never before. Throws CredentialStoreError once the thread has stopped.
std::optional<KeychainAnswer> run_keychain_job(const KeychainRequest& request,
                                               std::chrono::milliseconds timeout);

}  // namespace orvela::platform
