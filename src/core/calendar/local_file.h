// Reads a local calendar file whole. Only regular files are read: a device (/dev/zero) would
// be read until memory runs out and a FIFO would block for ever.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvela {

// The bytes of the regular file at `path`. Throws std::runtime_error with a readable message
// when the path is not a regular file, cannot be opened or read, or holds more than
// `max_bytes` bytes (counted as they are read, whatever size the file claims).
std::string read_local_calendar_file(const std::filesystem::path& path, size_t max_bytes);

// "100 MB", or "512 bytes" below a megabyte: a size limit for messages.
std::string describe_byte_limit(size_t bytes);

}  // namespace orvela
