// Whole-file writes that a reader never sees half done: the data goes to a temporary file in
// the same folder, is flushed, and is renamed over the target.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvela {

// Throws std::runtime_error with a readable message on failure; the target is then untouched
// and no temporary file is left behind.
void write_file_atomically(const std::filesystem::path& target, std::string_view data);

// A temporary file name beside `target` (same folder, unique per call).
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

}  // namespace orvela
