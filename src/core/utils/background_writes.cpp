#include "core/utils/background_writes.h"

#include <system_error>
#include <utility>

namespace orvela {

namespace {

void run_quietly(const std::function<void()>& write) {
    try {
        write();
    } catch (...) {  // a write reports its own failures
    }
}

}  // namespace

BackgroundWrites::~BackgroundWrites() {
    wait();
}

void BackgroundWrites::add(std::function<void()> write) {
    std::lock_guard lock(_mutex);
    if (!_worker) {
        try {
            _worker = std::make_unique<SerialWorker>(1);
        } catch (const std::system_error&) {
            run_quietly(write);  // no thread to be had: write now
            return;
        }
    }
    _worker->submit([write = std::move(write)] { run_quietly(write); });
}

void BackgroundWrites::wait() noexcept {
    std::lock_guard lock(_mutex);
    if (_worker)
        _worker->wait();  // the tasks never throw
}

}  // namespace orvela
