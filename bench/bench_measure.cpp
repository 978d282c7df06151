/*
 * Runs one benchmark case in a forked child and prints its figures as one aligned row. The child
 * times the work and sends the seconds back through a pipe, its exit status carries success, and
 * the kernel's usage record for that child gives the peak memory. The parent reads the pipe first
 * and reaps the child afterwards.
 */
#include "bench_measure.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>

namespace orvela::bench {

Measurement measure_in_child(const std::function<void()>& work,
                             const std::function<void()>& setup) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        int status = 0;
        try {
            if (setup)
                setup();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "benchmark set-up failed: %s\n", error.what());
            ::_exit(1);
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            work();
        } catch (const std::exception& error) {
            // Work that throws still reports the time up to the throw; only the exit status marks
            // the case as failed.
            std::fprintf(stderr, "benchmark failed: %s\n", error.what());
            status = 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (::write(pipe_fds[1], &seconds, sizeof seconds) != sizeof seconds)
            status = 1;
        ::_exit(status);
    }
    ::close(pipe_fds[1]);
    Measurement result;
    // The read comes up short when the child exits without writing, as after a failed set-up, and
    // -1 then marks the missing time. The parent's own write end must be closed by now, or this
    // read would never see the end of the pipe.
    if (::read(pipe_fds[0], &result.seconds, sizeof result.seconds) != sizeof result.seconds) {
        result.seconds = -1;
    }
    ::close(pipe_fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    result.peak_rss_kib = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

void print_measurement(const std::string& label, const Measurement& m, const std::string& extra) {
    std::printf("%-48s %s  time %8.3f s  peak memory %8.1f MiB  %s\n", label.c_str(),
                m.ok ? "ok    " : "FAILED", m.seconds, static_cast<double>(m.peak_rss_kib) / 1024.0,
                extra.c_str());
    std::fflush(stdout);
}

}  // namespace orvela::bench
