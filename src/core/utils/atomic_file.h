// Whole-file writes that a reader never sees half done: the data goes to a temporary file in
// the same folder, is flushed (unless the file is a cache), and is renamed over the target.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvela {

// Whether the data reaches the disk before the rename. A cache file skips that wait (it costs
// as much as writing a large file): one that a crash leaves empty or torn is not valid JSON, is
// read as absent, and the next load rewrites it.
enum class Flush { to_disk, skip_for_cache };

// A file written in pieces that appears under its name only when commit() succeeds. Until then
// it lives under a temporary name beside the target, which is removed if the writer is
// destroyed without a commit. Throws std::runtime_error with a readable message on failure.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::filesystem::path target, Flush flush = Flush::to_disk);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);
    // Flushes the file to disk (as chosen) and renames it over the target.
    void commit();

  private:
    void _discard();

    std::filesystem::path _target;
    std::filesystem::path _temporary;
    Flush _flush;
    int _fd = -1;
    bool _committed = false;
};

// Throws std::runtime_error with a readable message on failure; the target is then untouched
// and no temporary file is left behind.
void write_file_atomically(const std::filesystem::path& target, std::string_view data);

// Appends one piece of a file's data.
using WriteChunk = std::function<void(std::string_view)>;

// The same for data made piece by piece (large files never stand whole in memory): `produce`
// hands each piece to the function it is given, which copies it and writes it on another
// thread while `produce` makes the next. When `produce` throws, the temporary file is removed
// and the exception passed on; a failed write is thrown once `produce` returns.
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(const WriteChunk&)>& produce,
                           Flush flush = Flush::to_disk);

// A temporary file name beside `target` (same folder, unique per call).
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

}  // namespace orvela
