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

// Runs `work` in a forked child and reports its wall time (of `work` alone, measured in the
// child) and the child's peak resident memory.
Measurement measure_in_child(const std::function<void()>& work);

void print_measurement(const std::string& label, const Measurement& m, const std::string& extra);

}  // namespace orvela::bench
