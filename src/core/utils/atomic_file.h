// Whole-file writes that a reader never sees half done: the data goes to a temporary file in
// the same folder, is flushed (unless the file is a cache), and is renamed over the target.
// A target that is a symbolic link is written through: the file it names changes, the link
// stays. Anything that is not a regular file (a folder, a device, a pipe) is never replaced.
// A replaced file keeps its permissions.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvela {

// Whether the data reaches the disk before the rename. A cache file skips that wait (it costs
// as much as writing a large file): one that a crash leaves empty or torn is not valid JSON, is
// read as absent, and the next load rewrites it. Cache files are new files for the owner only.
enum class Flush { to_disk, skip_for_cache };

// Who may read a file that does not exist yet: everyone the umask allows (documents such as the
// planner), or the owner only (settings and caches: feed addresses often carry private tokens).
enum class NewFileAccess { usual, owner_only };

// A file written in pieces that appears under its name only when commit() succeeds. Until then
// it lives under a temporary name beside the target, which is removed if the writer is
// destroyed without a commit, or by the handler of install_temporary_cleanup_on_signals().
// The first write into a folder in a process removes the temporaries that dead processes left
// there. Throws std::runtime_error with a readable message on failure.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::filesystem::path target, Flush flush = Flush::to_disk);
    AtomicFileWriter(std::filesystem::path target, Flush flush, NewFileAccess access);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);
    // Flushes the file to disk (as chosen) and renames it over the target.
    void commit();

  private:
    void _discard();

    std::filesystem::path _target;  // symbolic links resolved
    std::filesystem::path _temporary;
    Flush _flush;
    int _fd = -1;
    int _registration = -1;  // slot in the list of live temporaries, or -1
    bool _committed = false;
};

// Throws std::runtime_error with a readable message on failure; the target is then untouched
// and no temporary file is left behind.
void write_file_atomically(const std::filesystem::path& target, std::string_view data,
                           NewFileAccess access = NewFileAccess::usual);

// Appends one piece of a file's data.
using WriteChunk = std::function<void(std::string_view)>;

// The same for data made piece by piece (large files never stand whole in memory): `produce`
// hands each piece to the function it is given, which copies it and writes it on another
// thread while `produce` makes the next. When `produce` throws, the temporary file is removed
// and the exception passed on; a failed write is thrown once `produce` returns.
void write_file_atomically(const std::filesystem::path& target,
                           const std::function<void(const WriteChunk&)>& produce,
                           Flush flush = Flush::to_disk);

// A temporary file name beside `target` (same folder, unique per call): "{target}.tmp-{pid}-{n}".
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

// Where a write to `target` lands: symbolic links are followed to the file they name (which
// need not exist yet). Throws std::runtime_error when that is something other than a regular
// file, or when the links cannot be followed.
std::filesystem::path resolve_write_target(const std::filesystem::path& target);

// Creates `folder` with its missing parents; folders made here are for the owner only (0700).
// Throws std::filesystem::filesystem_error on failure.
void create_private_folders(const std::filesystem::path& folder);

// Removes the temporaries in `folder` ("{name}.tmp-{pid}-{n}" with `name` ending in
// `name_ending`; an empty ending matches every name) whose process no longer exists. Those of
// live processes, this one included, are kept. Never throws.
void remove_stale_temporaries(const std::filesystem::path& folder, std::string_view name_ending);

// On SIGINT, SIGTERM and SIGHUP, removes the temporaries of the writers still open, then ends
// the process as the signal would have. A signal that is ignored stays ignored.
void install_temporary_cleanup_on_signals();

}  // namespace orvela
