// How a Generate or Sync run tells where it is, and how its caller asks it to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace orvela {

enum class RunStep { Detecting, Fetching, Generating, Uploading, Done };

// Fetching: calendars loaded of all calendars; Uploading: bytes sent of the bytes to send.
// Both zero where the step has no count (yet).
struct RunProgress {
    RunStep step = RunStep::Fetching;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const RunProgress&) const = default;
};

struct RunControl {
    // Told when the run enters a step and as the step's count moves on; Done comes once at the
    // end of every run that was not stopped, whatever its outcome. May be called from the
    // run's helper threads, one call at a time.
    std::function<void(const RunProgress&)> progress;
    // Looked at between steps (not within one); when set the run ends without another line.
    const std::atomic<bool>* stop = nullptr;

    bool stop_requested() const { return stop && stop->load(); }
    void tell(const RunProgress& at) const {
        if (progress)
            progress(at);
    }
};

}  // namespace orvela
