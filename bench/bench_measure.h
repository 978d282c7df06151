// Wall time and peak memory of one benchmark case, each case in its own child process so
// the peak memory figures do not mix.
#pragma once

#include <functional>
#include <string>

namespace orvela::bench {

struct Measurement {
    double seconds = 0;
    long peak_rss_kib = 0;
    bool ok = false;
};

// Runs `setup` and then `work` in a forked child and reports the wall time of `work` alone
// (measured in the child) and the child's peak resident memory. Input made by `setup` in the
// child, not before the fork, is the child's own: no copy-on-write faults are timed.
Measurement measure_in_child(const std::function<void()>& work,
                             const std::function<void()>& setup = {});

void print_measurement(const std::string& label, const Measurement& m, const std::string& extra);

}  // namespace orvela::bench
