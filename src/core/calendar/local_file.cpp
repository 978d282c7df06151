/*
 * Reads a whole regular file into memory under a byte limit. The POSIX version examines the path,
 * opens it, checks that the opened file is the one examined, and then reads in chunks; the Windows
 * version checks the path and reads through a stream. Both report failure by exception and count
 * the bytes actually read.
 */
#include "core/calendar/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#endif

#include "core/utils/file_descriptor.h"

namespace orvela {

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

[[noreturn]] void too_large(size_t max_bytes) {
    throw std::runtime_error("The calendar is larger than the limit of " +
                             describe_byte_limit(max_bytes));
}

[[noreturn]] void not_regular(const std::filesystem::path& path) {
    throw std::runtime_error("Cannot read " + path.string() + ": not a regular file");
}

}  // namespace

// Only whole megabytes are shortened: 1572864 is one and a half and gives "1572864 bytes".
std::string describe_byte_limit(size_t bytes) {
    constexpr size_t MEGABYTE = 1024 * 1024;
    if (bytes >= MEGABYTE && bytes % MEGABYTE == 0)
        return std::to_string(bytes / MEGABYTE) + " MB";
    return std::to_string(bytes) + " bytes";
}

#ifndef _WIN32

std::string read_local_calendar_file(const std::filesystem::path& path, size_t max_bytes) {
    // Refused before opening, so that opening a device has no effect on it.
    struct stat before {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &before) != 0) {
        throw std::runtime_error("Cannot open " + path.string() + ": " +
                                 std::generic_category().message(errno));
    }
    if (!S_ISREG(before.st_mode))
        not_regular(path);
    // Non-blocking, so that a FIFO put in the file's place meanwhile does not wait for a writer;
    // the opened file must still be a regular file, the one looked at above.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        throw std::runtime_error("Cannot open " + path.string() + ": " +
                                 std::generic_category().message(errno));
    }
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) {
        throw std::runtime_error("Cannot read " + path.string() + ": " +
                                 std::generic_category().message(errno));
    }
    // Device and inode together identify a file. Another regular file put at the path between the
    // two calls is refused as well, with the same message.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino) {
        not_regular(path);
    }

    // Under a limit of 100 MB, a file that announces 1 GB reserves 100 MB and one byte; a negative
    // size counts as 0.
    std::string data;
    // The announced size only sizes the first allocation; the limit counts what is read.
    data.reserve(std::min(static_cast<size_t>(std::max<off_t>(opened.st_size, 0)), max_bytes) + 1);
    char buffer[READ_CHUNK];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the call before it read anything, so it is repeated.
            if (errno == EINTR)
                continue;
            throw std::runtime_error("Cannot read " + path.string() + ": " +
                                     std::generic_category().message(errno));
        }
        if (count == 0)
            break;
        // Tested before appending, so `data` never grows past the limit and a file of exactly
        // max_bytes passes.
        if (data.size() + static_cast<size_t>(count) > max_bytes)
            too_large(max_bytes);
        data.append(buffer, static_cast<size_t>(count));
    }
    return data;
}

#else

std::string read_local_calendar_file(const std::filesystem::path& path, size_t max_bytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        throw std::runtime_error("Cannot open " + path.string() + ": " + error.message());
    }
    if (!std::filesystem::is_regular_file(status))
        not_regular(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open " + path.string());
    std::string data;
    char buffer[READ_CHUNK];
    // The last chunk is usually short: read() then reports failure although gcount() holds bytes.
    // A file of 100000 bytes gives 65536, then 34464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto count = static_cast<size_t>(in.gcount());
        if (data.size() + count > max_bytes)
            too_large(max_bytes);
        data.append(buffer, count);
    }
    // Reaching the end also sets the stream's fail state; bad() singles out a real read error.
    if (in.bad())
        throw std::runtime_error("Cannot read " + path.string());
    return data;
}

#endif

}  // namespace orvela
