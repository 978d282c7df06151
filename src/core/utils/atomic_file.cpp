#include "core/utils/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/utils/serial_worker.h"

namespace orvela {

namespace {

constexpr size_t PIECES_IN_FLIGHT = 16;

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

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, Flush flush)
    : _target(std::move(target)), _temporary(temporary_path_beside(_target)), _flush(flush) {
    _fd = ::open(_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (_fd < 0)
        throw std::runtime_error(describe_errno("Cannot create", _temporary));
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!_committed)
        _discard();
}

void AtomicFileWriter::_discard() {
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
    ::unlink(_temporary.c_str());
}

void AtomicFileWriter::write(std::string_view data) {
    if (_fd < 0)
        throw std::runtime_error("Cannot write " + _temporary.string() + ": the file is closed");
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(_fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string message = describe_errno("Cannot write", _temporary);
            _discard();
            throw std::runtime_error(message);
        }
        written += static_cast<size_t>(n);
    }
}

void AtomicFileWriter::commit() {
    if (_fd < 0)
        throw std::runtime_error("Cannot write " + _temporary.string() + ": the file is closed");
    const bool synced = _flush == Flush::skip_for_cache || ::fsync(_fd) == 0;
    const bool closed = ::close(_fd) == 0;
    _fd = -1;
    if (!synced || !closed) {
        const std::string message = describe_errno("Cannot write", _temporary);
        _discard();
        throw std::runtime_error(message);
    }
    if (::rename(_temporary.c_str(), _target.c_str()) != 0) {
        const std::string message = describe_errno("Cannot replace", _target);
        _discard();
        throw std::runtime_error(message);
    }
    _committed = true;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view data) {
    AtomicFileWriter file(target);
    file.write(data);
    file.commit();
}

void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(const WriteChunk&)>& produce, Flush flush) {
    AtomicFileWriter file(target, flush);
    {
        // The pieces are written on a thread of their own while the producer makes the next
        // ones; at most a few wait in memory. The first failed write is rethrown by wait().
        SerialWorker writer;
        produce([&](std::string_view data) {
            writer.wait_for_room(PIECES_IN_FLIGHT);
            writer.submit([&file, piece = std::string(data)] { file.write(piece); });
        });
        writer.wait();
    }
    file.commit();
}

}  // namespace orvela
