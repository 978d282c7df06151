// Time read through an injectable clock, so "now", "this year" and "an hour ago" are testable.
#pragma once

#include <chrono>
#include <memory>

namespace orvela {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::chrono::system_clock::time_point start) : _now(start) {}
    std::chrono::system_clock::time_point now() const override { return _now; }
    void set(std::chrono::system_clock::time_point value) { _now = value; }
    void advance(std::chrono::system_clock::duration by) { _now += by; }

  private:
    std::chrono::system_clock::time_point _now;
};

// The process-wide system clock.
std::shared_ptr<const Clock> system_clock();

}  // namespace orvela
