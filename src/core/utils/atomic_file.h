// Whole-file writes that a reader never sees half done: the data goes to a temporary file in
// the same folder, is flushed, and is renamed over the target.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvela {

// A file written in pieces that appears under its name only when commit() succeeds. Until then
// it lives under a temporary name beside the target, which is removed if the writer is
// destroyed without a commit. Throws std::runtime_error with a readable message on failure.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);
    // Flushes the file to disk and renames it over the target.
    void commit();

  private:
    void _discard();

    std::filesystem::path _target;
    std::filesystem::path _temporary;
    int _fd = -1;
    bool _committed = false;
};

// Throws std::runtime_error with a readable message on failure; the target is then untouched
// and no temporary file is left behind.
void write_file_atomically(const std::filesystem::path& target, std::string_view data);

// A temporary file name beside `target` (same folder, unique per call).
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

}  // namespace orvela
