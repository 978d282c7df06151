/*
 * Lets one run at a time work with a settings folder by holding an exclusive flock on a file in
 * it. Both constructors open the file, try the lock and, once they have it, write their process id
 * for others to report. One gives up at once when the lock is taken, the other polls up to a
 * limit. The kernel ties the lock to the open descriptor, so a file left behind by an ended
 * process blocks nobody.
 */
#include "core/workflow/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace orvela {

namespace {

std::string system_error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The process id written by the holder; 0 when the file holds none (yet).
long holder_pid(int fd) {
    // Zero-filled and read one byte short, so strtol always meets a terminator.
    std::array<char, 32> buffer{};
    const ssize_t length = ::pread(fd, buffer.data(), buffer.size() - 1, 0);
    if (length <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(buffer.data(), &end, 10);
    return end != buffer.data() && pid > 0 ? pid : 0;
}

std::string another_run(long pid) {
    return pid > 0 ? "another sync run (process " + std::to_string(pid) + ")" : "another sync run";
}

std::string whole_seconds(std::chrono::milliseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

RunLockBusy::RunLockBusy(long holder_pid)
    : RunLockError(
          "Another sync run" +
          (holder_pid > 0 ? " (process " + std::to_string(holder_pid) + ")" : std::string()) +
          " is going on with these settings; try again when it has finished."),
      _holder_pid(holder_pid) {}

void RunLock::_open() {
    // There is no O_TRUNC, because the file may hold the id of a running holder. O_CLOEXEC keeps
    // programs started by exec from inheriting the lock, and O_NOFOLLOW refuses a symbolic link in
    // the file's place.
    _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0) {
        throw RunLockError("Cannot open the run lock " + _path.string() + ": " +
                           system_error_text(errno));
    }
}

bool RunLock::_try_take(long& holder) {
    while (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since the close below may change errno.
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            ::close(_fd);
            // Closed by hand here and in the constructors, because the destructor does not run for
            // an object whose constructor throws.
            _fd = -1;
            throw RunLockError("Cannot lock " + _path.string() + ": " + system_error_text(error));
        }
        // Can be 0 when the holder has the lock but has not written its id yet.
        holder = holder_pid(_fd);
        return false;
    }
    return true;
}

void RunLock::_claim() {
    // Ours now: the file names this process for the runs that come while it lasts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(_fd, 0) != 0 ||
        ::pwrite(_fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The id is only for messages; the lock itself holds.
    }
}

RunLock::RunLock(const std::filesystem::path& config_dir) : _path(config_dir / RUN_LOCK_FILE_NAME) {
    _open();
    long holder = 0;
    if (!_try_take(holder)) {
        ::close(_fd);
        _fd = -1;
        throw RunLockBusy(holder);
    }
    _claim();
}

RunLock::RunLock(const std::filesystem::path& config_dir, const RunLockWait& wait)
    : _path(config_dir / RUN_LOCK_FILE_NAME) {
    _open();
    std::chrono::milliseconds waited{0};
    bool told = false;
    long pid = 0;
    while (!_try_take(pid)) {
        // Tested after a failed try, so a limit of zero still makes one attempt.
        if (waited >= wait.limit) {
            ::close(_fd);
            _fd = -1;
            throw RunLockError(another_run(pid) + " is still running with " + config_dir.string() +
                               "; gave up after waiting " + whole_seconds(wait.limit) +
                               ". Try again when it has finished.");
        }
        if (!told && wait.on_wait) {
            wait.on_wait(pid);
            told = true;
        }
        // The last step is cut to the time left: a limit of 1000 ms with a poll of 300 sleeps 300,
        // 300, 300 and 100, then tries once more. The 1 ms floor makes waited grow even when poll
        // is zero.
        const auto step =
            std::min(std::max(wait.poll, std::chrono::milliseconds(1)), wait.limit - waited);
        if (wait.sleep) {
            wait.sleep(step);
        } else {
            std::this_thread::sleep_for(step);
        }
        waited += step;
    }
    _claim();
}

RunLock::~RunLock() {
    // Emptying must come before closing, while the lock is still held; afterwards it could wipe
    // the id of the next holder.
    if (_fd >= 0) {
        // Emptied first, so a later run never names a process that has finished.
        if (::ftruncate(_fd, 0) != 0) {
            // Nothing to do: closing drops the lock all the same.
        }
        ::close(_fd);
    }
}

}  // namespace orvela
