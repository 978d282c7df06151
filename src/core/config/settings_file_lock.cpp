/*
 * Holds an exclusive `flock` on a lock file from construction to destruction. The constructor
 * retries until it owns the lock or throws. The destructor releases the lock but leaves the file
 * on disk.
 */
#include "core/config/settings_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvela {

namespace {

constexpr std::chrono::milliseconds RETRY_EVERY{5};

}  // namespace

SettingsFileLock::SettingsFileLock(const std::filesystem::path& lock_file,
                                   std::chrono::milliseconds patience) {
    // O_NOFOLLOW refuses a symbolic link as the last path component; O_CLOEXEC keeps a program
    // started by exec from inheriting the descriptor and, with it, the lock.
    _fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0) {
        throw std::runtime_error("Cannot lock the settings: " + lock_file.string() + ": " +
                                 std::strerror(errno));
    }
    const auto give_up_at = std::chrono::steady_clock::now() + patience;
    // The lock is tried before the deadline is checked, so a patience of zero still gets one
    // attempt.
    while (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) ||
            std::chrono::steady_clock::now() >= give_up_at) {
            ::close(_fd);
            throw std::runtime_error("Cannot lock the settings: " + lock_file.string() + ": " +
                                     (error == EWOULDBLOCK ? std::string("another process holds it")
                                                           : std::string(std::strerror(error))));
        }
        std::this_thread::sleep_for(RETRY_EVERY);
    }
}

SettingsFileLock::~SettingsFileLock() {
    ::flock(_fd, LOCK_UN);
    ::close(_fd);
}

}  // namespace orvela
