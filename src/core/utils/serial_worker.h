// Runs tasks one after another, in the order given, on a thread of its own, so that work such
// as compressing finished pages goes on while the caller prepares the next ones.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace orvela {

class SerialWorker {
  public:
    // An idle thread is woken once `wake_batch` tasks wait (or by wait and wait_for_room):
    // batching suits many small tasks; 1 starts each task as soon as it is given.
    explicit SerialWorker(size_t wake_batch = WAKE_BATCH);
    // Stops the thread; tasks not yet started are dropped.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void submit(std::function<void()> task);
    // Waits until fewer than `most` tasks are queued or running, so that a caller who makes
    // work faster than it is done holds only a few tasks in memory.
    void wait_for_room(size_t most);
    // Tasks queued or running: a caller may do part of the work itself while many wait.
    size_t backlog();
    // Waits until every task given so far has run. Once a task has thrown, the tasks after it
    // are skipped and this rethrows that exception (once).
    void wait();

    static constexpr size_t WAKE_BATCH = 8;

  private:
    void _run();

    std::mutex _mutex;
    std::condition_variable _work_ready;
    std::condition_variable _work_done;
    std::condition_variable _room_made;
    std::deque<std::function<void()>> _queue;
    bool _busy = false;
    bool _stopping = false;
    size_t _wake_batch;
    std::exception_ptr _failure;
    std::thread _thread;  // last: started once everything above exists
};

}  // namespace orvela
