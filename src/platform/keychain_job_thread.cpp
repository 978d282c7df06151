#include "platform/keychain_job_thread.h"

#include <qt6keychain/keychain.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "core/config/credential_store.h"

namespace orvela::platform {

namespace {

using Promise = std::promise<KeychainAnswer>;

// How long the stop at the application's end waits for a job that is still running.
constexpr int STOP_WAIT_MS = 2000;

struct KeychainThread {
    std::mutex mutex;
    std::unique_ptr<QThread> thread;
    QObject* context = nullptr;  // lives on `thread`, deleted there when the thread ends
    bool stopped = false;

    // Never destroys a running thread (a QCoreApplication that outlives this, or none at all).
    ~KeychainThread() {
        if (thread && thread->isRunning())
            static_cast<void>(thread.release());
    }
};

KeychainThread& keychain_thread() {
    static KeychainThread state;
    return state;
}

// Runs from ~QCoreApplication: ends the loop and waits a little. A thread held up by a job
// that never answers is left to the end of the process rather than destroyed while running.
void stop_keychain_thread() {
    KeychainThread& state = keychain_thread();
    std::lock_guard lock(state.mutex);
    state.stopped = true;
    if (!state.thread)
        return;
    state.thread->quit();
    if (state.thread->wait(QDeadlineTimer(STOP_WAIT_MS))) {
        state.thread.reset();
    } else {
        static_cast<void>(state.thread.release());
    }
    state.context = nullptr;
}

// Queues `work` on the keychain thread, starting the thread on first use. The lock keeps the
// thread from being stopped between the check and the queueing.
void post_to_keychain_thread(std::function<void()> work) {
    KeychainThread& state = keychain_thread();
    std::lock_guard lock(state.mutex);
    if (state.stopped) {
        throw CredentialStoreError("the credential store was shut down with the application");
    }
    if (!state.thread) {
        if (!QCoreApplication::instance()) {
            throw CredentialStoreError("the process has no QCoreApplication");
        }
        state.thread = std::make_unique<QThread>();
        state.thread->setObjectName(QStringLiteral("orvela-keychain"));
        auto context = std::make_unique<QObject>();
        context->moveToThread(state.thread.get());
        state.context = context.release();
        QObject::connect(state.thread.get(), &QThread::finished, state.context,
                         &QObject::deleteLater);
        state.thread->start();
        qAddPostRoutine(stop_keychain_thread);
    }
    QMetaObject::invokeMethod(state.context, std::move(work), Qt::QueuedConnection);
}

QKeychain::Job* make_job(const KeychainRequest& request) {
    const QString service = QString::fromStdString(request.service);
    // Qt owns the jobs: each deletes itself (deleteLater) after it has finished.
    QKeychain::Job* job = nullptr;
    switch (request.operation) {
        case KeychainOperation::read:
            job = std::make_unique<QKeychain::ReadPasswordJob>(service).release();
            break;
        case KeychainOperation::write: {
            auto write = std::make_unique<QKeychain::WritePasswordJob>(service);
            write->setTextData(QString::fromStdString(request.secret));
            job = write.release();
            break;
        }
        case KeychainOperation::remove:
            job = std::make_unique<QKeychain::DeletePasswordJob>(service).release();
            break;
    }
    job->setAutoDelete(true);
    job->setKey(QString::fromStdString(request.account));
    return job;
}

KeychainAnswer answer_of(QKeychain::Job* job) {
    KeychainAnswer answer;
    switch (job->error()) {
        case QKeychain::NoError:
            answer.ok = true;
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) {
                answer.secret = read->textData().toStdString();
            }
            break;
        case QKeychain::EntryNotFound:
            answer.not_found = true;
            break;
        default:
            answer.error = job->errorString().toStdString();
            if (answer.error.empty())
                answer.error = "error " + std::to_string(job->error());
            break;
    }
    return answer;
}

// On the keychain thread.
void start_job(const KeychainRequest& request, const std::shared_ptr<Promise>& promise) {
    QKeychain::Job* job = make_job(request);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [promise](QKeychain::Job* done) { promise->set_value(answer_of(done)); });
    job->start();
}

}  // namespace

std::shared_ptr<QCoreApplication> acquire_core_application() {
    // The thread's state must outlive an application made here.
    keychain_thread();
    static std::mutex mutex;
    static std::weak_ptr<QCoreApplication> ours;
    std::lock_guard lock(mutex);
    if (std::shared_ptr<QCoreApplication> application = ours.lock())
        return application;
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return std::shared_ptr<QCoreApplication>(existing, [](QCoreApplication*) {});
    }
    static int argc = 1;
    static char name[] = "orvela";
    static char* argv[] = {name, nullptr};
    std::shared_ptr<QCoreApplication> application = std::make_shared<QCoreApplication>(argc, argv);
    ours = application;
    return application;
}

std::optional<KeychainAnswer> run_keychain_job(const KeychainRequest& request,
                                               std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<Promise>();
    std::future<KeychainAnswer> answer = promise->get_future();
    post_to_keychain_thread([request, promise] { start_job(request, promise); });
    if (answer.wait_for(timeout) != std::future_status::ready)
        return std::nullopt;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        // The thread stopped before it ran the job.
        throw CredentialStoreError("the credential store was shut down with the application");
    }
}

}  // namespace orvela::platform
