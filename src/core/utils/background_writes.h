// File writes that go on beside their caller, on a thread of their own and in the order they
// were given, so that the caller can go on (print, draw) while a large file is written. They
// are all finished by wait() or when this goes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "core/utils/serial_worker.h"

namespace orvela {

class BackgroundWrites {
  public:
    BackgroundWrites() = default;
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    // A write reports its own failures; what it throws is dropped. Without a thread to run
    // on, it runs at once.
    void add(std::function<void()> write);
    // Returns once every write given so far is finished.
    void wait() noexcept;

  private:
    std::mutex _mutex;
    std::unique_ptr<SerialWorker> _worker;  // made with the first write
};

}  // namespace orvela
