#include "core/utils/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/utils/serial_worker.h"

namespace orvela {

namespace {

constexpr size_t PIECES_IN_FLIGHT = 16;
constexpr int MAX_LINKS_FOLLOWED = 40;
constexpr std::string_view TEMPORARY_MARK = ".tmp-";

std::string describe_errno(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// The temporaries of the writers still open, as fixed buffers a signal handler can read
// without allocating or locking. A slot goes free -> filling -> live -> free; the handler
// claims a live slot before it unlinks its path, and a claimed slot is never used again.
enum SlotState : int { SLOT_FREE = 0, SLOT_FILLING = 1, SLOT_LIVE = 2, SLOT_CLAIMED = 3 };

struct TemporarySlot {
    std::atomic<int> state{SLOT_FREE};
    char path[PATH_MAX];
};

constexpr size_t TEMPORARY_SLOTS = 64;
// Zero-initialised when the program is loaded: set up at start, the slots' states would
// touch 64 pages of memory in every run, used or not.
constinit std::array<TemporarySlot, TEMPORARY_SLOTS> live_temporaries{};
static_assert(std::atomic<int>::is_always_lock_free);

int register_temporary(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX)
        return -1;
    for (size_t i = 0; i < live_temporaries.size(); ++i) {
        int expected = SLOT_FREE;
        if (!live_temporaries[i].state.compare_exchange_strong(expected, SLOT_FILLING))
            continue;
        std::memcpy(live_temporaries[i].path, text.c_str(), text.size() + 1);
        live_temporaries[i].state.store(SLOT_LIVE, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;  // all slots taken: a run that dies now leaves it to the next sweep
}

void unregister_temporary(int slot) {
    if (slot < 0)
        return;
    int expected = SLOT_LIVE;
    live_temporaries[static_cast<size_t>(slot)].state.compare_exchange_strong(expected, SLOT_FREE);
}

extern "C" void remove_temporaries_and_reraise(int signal_number) {
    const int saved_errno = errno;
    for (TemporarySlot& slot : live_temporaries) {
        int expected = SLOT_LIVE;
        if (slot.state.compare_exchange_strong(expected, SLOT_CLAIMED))
            ::unlink(slot.path);
    }
    errno = saved_errno;
    // The handler was reset to the default action on entry; the signal is delivered again as
    // soon as this handler returns, and ends the process as it would have.
    ::raise(signal_number);
}

// The pid in "{name}.tmp-{pid}-{n}" when `file_name` has that form and `name` ends in
// `name_ending`.
std::optional<pid_t> temporary_owner(std::string_view file_name, std::string_view name_ending) {
    const size_t mark = file_name.rfind(TEMPORARY_MARK);
    if (mark == std::string_view::npos || !file_name.substr(0, mark).ends_with(name_ending))
        return std::nullopt;
    const std::string_view rest = file_name.substr(mark + TEMPORARY_MARK.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size())
        return std::nullopt;
    long pid = 0;
    const auto [pid_end, pid_error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (pid_error != std::errc{} || pid_end != rest.data() + dash || pid <= 0 ||
        pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    for (const char c : rest.substr(dash + 1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

// Sweeps each folder (for each kind of file) once per process, before the first write there.
void sweep_once(const std::filesystem::path& folder, const std::string& name_ending) {
    static std::mutex mutex;
    static std::set<std::pair<std::filesystem::path, std::string>> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.emplace(folder, name_ending).second)
            return;
    }
    remove_stale_temporaries(folder, name_ending);
}

std::string kind_of(const std::filesystem::path& target) {
    const std::filesystem::path extension = target.extension();
    return extension.empty() ? target.filename().string() : extension.string();
}

}  // namespace

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = target;
    temporary +=
        std::string(TEMPORARY_MARK) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temporary;
}

std::filesystem::path resolve_write_target(const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            throw std::runtime_error("Cannot replace " + target.string() +
                                     ": it is not a regular file");
        }
        struct stat link_status {};
        if (::lstat(target.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode))
            return target;
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr),
                                                               &std::free);
        if (!real)
            throw std::runtime_error(describe_errno("Cannot follow the link", target));
        return std::filesystem::path(real.get());
    }
    if (errno != ENOENT)
        throw std::runtime_error(describe_errno("Cannot write", target));
    // Nothing there yet, or a link to a file still to be made: follow the links by hand.
    std::filesystem::path current = target;
    for (int followed = 0; followed < MAX_LINKS_FOLLOWED; ++followed) {
        struct stat link_status {};
        if (::lstat(current.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode))
            return current;
        std::error_code error;
        const std::filesystem::path points_to = std::filesystem::read_symlink(current, error);
        if (error) {
            throw std::runtime_error("Cannot follow the link " + current.string() + ": " +
                                     error.message());
        }
        current = points_to.is_absolute() ? points_to : current.parent_path() / points_to;
    }
    throw std::runtime_error("Cannot write " + target.string() + ": too many symbolic links");
}

void create_private_folders(const std::filesystem::path& folder) {
    if (folder.empty())
        return;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return;
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        create_private_folders(parent);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::filesystem::filesystem_error("Cannot create the folder", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::filesystem::filesystem_error("Cannot create the folder", folder,
                                                std::make_error_code(std::errc::not_a_directory));
    }
}

void remove_stale_temporaries(const std::filesystem::path& folder, std::string_view name_ending) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
    if (error)
        return;
    const pid_t self = ::getpid();
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            return;
        const std::filesystem::path& path = entries->path();
        const std::optional<pid_t> owner = temporary_owner(path.filename().native(), name_ending);
        if (!owner || *owner == self)
            continue;
        // Only a process that is gone: a live one (or one we may not signal) keeps its file.
        if (::kill(*owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(path.c_str());
    }
}

void install_temporary_cleanup_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries_and_reraise;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal_number, &action, nullptr);
    }
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, Flush flush)
    : AtomicFileWriter(
          std::move(target), flush,
          flush == Flush::skip_for_cache ? NewFileAccess::owner_only : NewFileAccess::usual) {}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, Flush flush, NewFileAccess access)
    : _target(resolve_write_target(target)),
      _temporary(temporary_path_beside(_target)),
      _flush(flush) {
    sweep_once(_target.parent_path(), kind_of(_target));

    struct stat existing {};
    const bool replaces = ::stat(_target.c_str(), &existing) == 0;
    const mode_t mode = replaces || access == NewFileAccess::owner_only ? 0600 : 0666;
    _registration = register_temporary(_temporary);
    _fd = ::open(_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (_fd < 0) {
        const std::string message = describe_errno("Cannot create", _temporary);
        unregister_temporary(_registration);
        throw std::runtime_error(message);
    }
    if (replaces) {
        // The new file takes the place of the old one with its permissions (and, when run as
        // root for another user, its owner).
        if (::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0)) {
            [[maybe_unused]] const int ignored = ::fchown(_fd, existing.st_uid, existing.st_gid);
        }
        if (::fchmod(_fd, existing.st_mode & 07777) != 0) {
            const std::string message = describe_errno("Cannot set the permissions of", _temporary);
            _discard();
            throw std::runtime_error(message);
        }
    }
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
    unregister_temporary(_registration);
    _registration = -1;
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
    unregister_temporary(_registration);
    _registration = -1;
    _committed = true;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view data,
                           NewFileAccess access) {
    AtomicFileWriter file(target, Flush::to_disk, access);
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
