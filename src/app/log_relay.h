// Hands lines to the window's log once it exists: lines said earlier (the credential store's
// warning may come while the window is still being built) are kept and given in order.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvela::app {

class LogRelay {
  public:
    using Sink = std::function<void(const std::string& line)>;

    void say(std::string line) {
        Sink sink;
        {
            std::lock_guard lock(_mutex);
            if (!_sink) {
                _pending.push_back(std::move(line));
                return;
            }
            sink = _sink;
        }
        sink(line);
    }

    void attach(Sink sink) {
        std::vector<std::string> pending;
        {
            std::lock_guard lock(_mutex);
            _sink = sink;
            pending.swap(_pending);
        }
        for (const std::string& line : pending)
            sink(line);
    }

  private:
    std::mutex _mutex;
    Sink _sink;
    std::vector<std::string> _pending;
};

}  // namespace orvela::app
