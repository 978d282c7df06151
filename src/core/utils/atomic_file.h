// Whole-file writes that a reader never sees half done: the data goes to a temporary file in
// the same folder, is flushed, and is renamed over the target.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvela {

// Throws std::runtime_error with a readable message on failure; the target is then untouched
// and no temporary file is left behind.
void write_file_atomically(const std::filesystem::path& target, std::string_view data);

// Appends one piece of a file's data.
using WriteChunk = std::function<void(std::string_view)>;

// The same for data made piece by piece (large files never stand whole in memory): `produce`
// hands each piece to the function it is given. When `produce` throws, the temporary file is
// removed and the exception passed on.
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(const WriteChunk&)>& produce);

// A temporary file name beside `target` (same folder, unique per call).
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

}  // namespace orvela
