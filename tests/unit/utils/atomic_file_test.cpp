#include "core/utils/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::mode_of;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

size_t entries_in(const std::filesystem::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

mode_t current_umask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A process id that belonged to a process that has ended.
pid_t dead_pid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The probe program, writing `target` and waiting there until a signal ends it.
class Probe {
  public:
    explicit Probe(const std::filesystem::path& target) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(pipe_ends[1], 1);
            ::close(pipe_ends[0]);
            // A signal this test process ignores (as a background job does) would stay ignored.
            ::signal(SIGINT, SIG_DFL), ::signal(SIGTERM, SIG_DFL);
            ::execl(ATOMIC_FILE_PROBE, ATOMIC_FILE_PROBE, target.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        char buffer[16] = {};
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer - 1);  // "ready" or EOF
        ::close(pipe_ends[0]);
        _ready = n > 0 && std::string(buffer, static_cast<size_t>(n)) == "ready\n";
    }
    ~Probe() {
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    bool ready() const { return _ready; }
    pid_t pid() const { return _pid; }
    // Sends `signal_number` and gives the signal that ended the probe (0 when it exited).
    int stop_with(int signal_number) {
        ::kill(_pid, signal_number);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

  private:
    pid_t _pid = -1;
    bool _ready = false;
    bool _reaped = false;
};

TEST(AtomicFileWriter, TheTargetChangesOnlyOnCommit) {
    TempDir dir;
    const auto target = dir.path() / "planner.pdf";
    write_file(target, "old planner");
    {
        AtomicFileWriter file(target);
        file.write("new ");
        file.write("planner");
        EXPECT_EQ(read_file(target), "old planner");  // pieces go to the temporary file
        file.commit();
    }
    EXPECT_EQ(read_file(target), "new planner");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFileWriter, AWriterDroppedWithoutCommitLeavesNothingBehind) {
    TempDir dir;
    const auto target = dir.path() / "planner.pdf";
    write_file(target, "old planner");
    {
        AtomicFileWriter file(target);
        file.write("half a planner");
    }  // as when making the document throws
    EXPECT_EQ(read_file(target), "old planner");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFileWriter, AFolderThatCannotTakeTheFileGivesAReadableError) {
    TempDir dir;
    try {
        AtomicFileWriter file(dir.path() / "missing" / "planner.pdf");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot create"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(entries_in(dir.path()), 0u);
}

TEST(AtomicFile, PiecesFromAProducerMakeOneFile) {
    TempDir dir;
    const auto target = dir.path() / "cache.json";
    write_file(target, "old");
    write_file_atomically(target, [](const WriteChunk& write) {
        write("[");
        write("");
        write(std::string(100000, 'x'));
        write("]");
    });
    EXPECT_EQ(read_file(target), "[" + std::string(100000, 'x') + "]");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, AFailingProducerLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const auto target = dir.path() / "cache.json";
    write_file(target, "old");
    EXPECT_THROW(write_file_atomically(target,
                                       [](const WriteChunk& write) {
                                           write("half of the ");
                                           throw std::runtime_error("out of records");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, ReplacedFilesKeepTheirPermissionsAndNewOnesFollowTheirKind) {
    TempDir dir;
    struct Case {
        const char* name;
        std::optional<mode_t> existing;  // nothing: a new file
        NewFileAccess access;
        mode_t expected;
    };
    const Case cases[] = {
        {"private settings", 0600, NewFileAccess::usual, 0600},
        {"group-readable", 0640, NewFileAccess::owner_only, 0640},
        {"read-only", 0444, NewFileAccess::usual, 0444},
        {"new planner", std::nullopt, NewFileAccess::usual,
         static_cast<mode_t>(0666 & ~current_umask())},
        {"new settings", std::nullopt, NewFileAccess::owner_only, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir.path() / c.name;
        if (c.existing) {
            write_file(target, "old");
            std::filesystem::permissions(target, static_cast<std::filesystem::perms>(*c.existing));
        }
        write_file_atomically(target, "new", c.access);
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(mode_of(target), c.expected);
    }

    // A cache file is new for its owner only, like the settings.
    const auto cache = dir.path() / "cache.json";
    write_file_atomically(
        cache, [](const WriteChunk& write) { write("[]"); }, Flush::skip_for_cache);
    EXPECT_EQ(mode_of(cache), 0600u);
}

TEST(AtomicFile, SymbolicLinksAreWrittenThroughAndStayLinks) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "real");
    std::filesystem::create_directories(dir.path() / "links");
    const auto real = dir.path() / "real" / "config.json";
    write_file(real, "old");
    std::filesystem::permissions(
        real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto relative = dir.path() / "links" / "relative.json";
    const auto chained = dir.path() / "links" / "chained.json";
    const auto dangling = dir.path() / "links" / "dangling.json";
    std::filesystem::create_symlink("../real/config.json", relative);
    std::filesystem::create_symlink(relative, chained);
    std::filesystem::create_symlink("../real/later.json", dangling);

    write_file_atomically(relative, "through a relative link");
    EXPECT_EQ(read_file(real), "through a relative link");
    write_file_atomically(chained, "through two links");
    EXPECT_EQ(read_file(real), "through two links");
    EXPECT_EQ(mode_of(real), 0600u);
    write_file_atomically(dangling, "made where the link points");
    EXPECT_EQ(read_file(dir.path() / "real" / "later.json"), "made where the link points");

    for (const auto& link : {relative, chained, dangling})
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_EQ(names_in(dir.path() / "real"), (std::set<std::string>{"config.json", "later.json"}));
    EXPECT_EQ(names_in(dir.path() / "links"),
              (std::set<std::string>{"relative.json", "chained.json", "dangling.json"}));
}

TEST(AtomicFile, ATargetThatIsNotARegularFileIsNeverReplaced) {
    TempDir dir;
    const auto folder = dir.path() / "folder";
    std::filesystem::create_directories(folder);
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link_to_fifo = dir.path() / "link-to-fifo";
    std::filesystem::create_symlink(fifo, link_to_fifo);
    std::vector<std::filesystem::path> targets = {folder, fifo, link_to_fifo};
    // A device node like /dev/null (only root may make one).
    const auto device = dir.path() / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.push_back(device);
    // The file-descriptor link of a pipe, as /proc/self/fd/N given as an output.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    targets.push_back("/proc/self/fd/" + std::to_string(pipe_ends[1]));

    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        struct stat before {};
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        try {
            write_file_atomically(target, "planner");
            ADD_FAILURE() << "replaced";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("is not a regular file"), std::string::npos)
                << error.what();
        }
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    EXPECT_EQ(names_in(dir.path()).size(), targets.size() - 1);  // nothing new beside them
}

TEST(AtomicFile, AStopRequestRemovesTheTemporaryOfTheWriteInProgress) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        const auto target = dir.path() / "planner.pdf";
        Probe probe(target);
        ASSERT_TRUE(probe.ready());
        EXPECT_EQ(entries_in(dir.path()), 1u);  // the temporary
        EXPECT_EQ(probe.stop_with(signal_number), signal_number);
        EXPECT_EQ(entries_in(dir.path()), 0u);
    }
}

TEST(AtomicFile, TemporariesOfKilledProcessesGoAtTheNextWriteThoseOfLiveOnesStay) {
    TempDir dir;
    const auto target = dir.path() / "planner.pdf";
    Probe killed(target);
    ASSERT_TRUE(killed.ready());
    EXPECT_EQ(killed.stop_with(SIGKILL), SIGKILL);  // no handler runs: the temporary stays
    const std::string killed_temporary = "planner.pdf.tmp-" + std::to_string(killed.pid()) + "-0";
    ASSERT_EQ(names_in(dir.path()), std::set<std::string>{killed_temporary});

    Probe alive(target);
    ASSERT_TRUE(alive.ready());
    const std::string live_temporary = "planner.pdf.tmp-" + std::to_string(alive.pid()) + "-0";
    // Not temporaries of ours, or of another kind of file: kept.
    const std::string dead = std::to_string(dead_pid());
    const std::vector<std::string> unrelated = {"notes.txt.tmp-" + dead + "-0", "planner.pdf.tmp-",
                                                "planner.pdf.tmp-" + dead + "-x",
                                                "planner.pdf.tmp-12ab-0", "planner.pdf.old"};
    for (const std::string& name : unrelated)
        write_file(dir.path() / name, "user's");
    const std::string stale = "other.pdf.tmp-" + dead + "-3";
    write_file(dir.path() / stale, "left by a dead run");

    write_file_atomically(target, "new planner");  // the first write into the folder here
    std::set<std::string> expected(unrelated.begin(), unrelated.end());
    expected.insert({"planner.pdf", live_temporary});
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_EQ(read_file(target), "new planner");

    EXPECT_EQ(alive.stop_with(SIGKILL), SIGKILL);
    remove_stale_temporaries(dir.path(), ".pdf");
    expected.erase(live_temporary);
    EXPECT_EQ(names_in(dir.path()), expected);
}

}  // namespace
}  // namespace orvela
