#include "core/utils/serial_worker.h"

#include <utility>

namespace orvela {

SerialWorker::SerialWorker(size_t wake_batch)
    : _wake_batch(wake_batch == 0 ? 1 : wake_batch), _thread([this] { _run(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work_ready.notify_one();
    _thread.join();
}

void SerialWorker::submit(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(task));
        // An idle thread is woken for a batch of tasks rather than for each one: waking it
        // costs about as much as a small task.
        wake = !_busy && _queue.size() >= _wake_batch;
    }
    if (wake)
        _work_ready.notify_one();
}

void SerialWorker::wait_for_room(size_t most) {
    std::unique_lock lock(_mutex);
    const auto has_room = [&] { return _queue.size() + (_busy ? 1 : 0) < most; };
    if (has_room())
        return;
    _work_ready.notify_one();
    _room_made.wait(lock, has_room);
}

size_t SerialWorker::backlog() {
    std::lock_guard lock(_mutex);
    return _queue.size() + (_busy ? 1 : 0);
}

void SerialWorker::wait() {
    std::unique_lock lock(_mutex);
    _work_ready.notify_one();
    _work_done.wait(lock, [this] { return _queue.empty() && !_busy; });
    if (_failure)
        std::rethrow_exception(std::exchange(_failure, nullptr));
}

void SerialWorker::_run() {
    std::unique_lock lock(_mutex);
    while (true) {
        _work_ready.wait(lock, [this] { return _stopping || !_queue.empty(); });
        if (_stopping)
            return;
        std::function<void()> task = std::move(_queue.front());
        _queue.pop_front();
        if (_failure) {
            // A task failed: later ones may depend on it (pages in order), so they are dropped.
            _room_made.notify_all();
            if (_queue.empty())
                _work_done.notify_all();
            continue;
        }
        _busy = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        task = nullptr;  // whatever it holds is released outside the lock
        lock.lock();
        _busy = false;
        if (failure)
            _failure = failure;
        _room_made.notify_all();
        if (_queue.empty())
            _work_done.notify_all();
    }
}

}  // namespace orvela
