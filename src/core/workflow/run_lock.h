// One Sync run at a time per configuration folder: the runs of the CLI and of the window take
// the lock file "run.lock" there for their whole length. The lock is a flock(2) lock, so the
// kernel drops it when its holder dies, and the next run takes it over at once; the holder's
// process id is written into the file for the messages of the runs that are refused or wait.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace orvela {

inline constexpr const char* RUN_LOCK_FILE_NAME = "run.lock";

// The lock could not be taken; the message is meant for the user.
class RunLockError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Another run holds the lock; the message names its process id when the file holds one.
class RunLockBusy : public RunLockError {
  public:
    explicit RunLockBusy(long holder_pid);
    // 0 when unknown.
    long holder_pid() const { return _holder_pid; }

  private:
    long _holder_pid;
};

struct RunLockWait {
    // How long a run waits for the one before it.
    std::chrono::milliseconds limit = std::chrono::seconds(60);
    // How often it looks again.
    std::chrono::milliseconds poll = std::chrono::milliseconds(250);
    // Sleeps between looks; empty: the thread sleeps. The wait counts the time asked for here.
    std::function<void(std::chrono::milliseconds)> sleep;
    // Told once, with the holder's process id (0 when unknown), when the lock is taken.
    std::function<void(long holder_pid)> on_wait;
};

class RunLock {
  public:
    // Takes the lock of `config_dir` at once. Throws RunLockBusy while another run holds it,
    // RunLockError when the lock file cannot be used.
    explicit RunLock(const std::filesystem::path& config_dir);
    // Takes the lock of `config_dir`, waiting while another run holds it. Throws RunLockError
    // when the wait ran out or the lock file cannot be used.
    RunLock(const std::filesystem::path& config_dir, const RunLockWait& wait);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    const std::filesystem::path& path() const { return _path; }

  private:
    void _open();
    // True once taken; false (the holder's id in `holder`) while another run holds it.
    bool _try_take(long& holder);
    void _claim();

    std::filesystem::path _path;
    int _fd = -1;
};

}  // namespace orvela
