#include "core/utils/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orvela {

namespace {

std::string describe_errno(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temporary;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view data) {
    write_file_atomically(target, [&](const WriteChunk& write) { write(data); });
}

void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(const WriteChunk&)>& produce) {
    const std::filesystem::path temporary = temporary_path_beside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(describe_errno("Cannot create", temporary));
    const auto write_all = [&](std::string_view data) {
        size_t written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw std::runtime_error(describe_errno("Cannot write", temporary));
            }
            written += static_cast<size_t>(n);
        }
    };
    try {
        produce(write_all);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        const std::string message = describe_errno("Cannot write", temporary);
        ::unlink(temporary.c_str());
        throw std::runtime_error(message);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string message = describe_errno("Cannot replace", target);
        ::unlink(temporary.c_str());
        throw std::runtime_error(message);
    }
}

}  // namespace orvela
