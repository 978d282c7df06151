#include "core/workflow/run_lock.h"

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace orvela {
namespace {

using std::chrono::milliseconds;

class RunLockTest : public ::testing::Test {
  protected:
    // A wait that never sleeps: it records what it was asked to wait and lets `on_sleep`
    // change the world in between.
    RunLockWait recorded_wait(milliseconds limit) {
        RunLockWait wait;
        wait.limit = limit;
        wait.poll = milliseconds(250);
        wait.sleep = [this](milliseconds step) {
            sleeps.push_back(step.count());
            if (on_sleep)
                on_sleep();
        };
        wait.on_wait = [this](long pid) { told.push_back(pid); };
        return wait;
    }

    testing::TempDir folder;
    std::vector<long> sleeps;
    std::vector<long> told;
    std::function<void()> on_sleep;
};

TEST_F(RunLockTest, SecondRunGivesUpWithTheHolderNamed) {
    const RunLock first(folder.path(), recorded_wait(milliseconds(0)));
    EXPECT_EQ(testing::read_file(folder.path() / "run.lock"), std::to_string(::getpid()) + "\n");
    try {
        const RunLock second(folder.path(), recorded_wait(milliseconds(1100)));
        FAIL() << "two runs held the lock at once";
    } catch (const RunLockError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "another sync run (process " + std::to_string(::getpid()) +
                      ") is still running with " + folder.path().string() +
                      "; gave up after waiting 1 second. Try again when it has finished.");
    }
    // 1.1 s in steps of at most 250 ms; the holder named once.
    EXPECT_EQ(sleeps, (std::vector<long>{250, 250, 250, 250, 100}));
    EXPECT_EQ(told, std::vector<long>{::getpid()});
}

// The window's runs and orvela-cli sync do not wait: the second run is refused at once, named
// after the first, and may go once the first has ended.
TEST_F(RunLockTest, SecondRunIsRefusedAtOnceWithTheHolderNamed) {
    auto first = std::make_unique<RunLock>(folder.path());
    EXPECT_EQ(testing::read_file(folder.path() / "run.lock"), std::to_string(::getpid()) + "\n");
    try {
        const RunLock second(folder.path());
        FAIL() << "two runs held the lock at once";
    } catch (const RunLockBusy& error) {
        EXPECT_EQ(error.holder_pid(), ::getpid());
        EXPECT_EQ(std::string(error.what()),
                  "Another sync run (process " + std::to_string(::getpid()) +
                      ") is going on with these settings; try again when it has finished.");
    }
    // The refused run leaves the holder's id in place.
    EXPECT_EQ(testing::read_file(folder.path() / "run.lock"), std::to_string(::getpid()) + "\n");
    first.reset();
    const RunLock second(folder.path());
    EXPECT_EQ(testing::read_file(second.path()), std::to_string(::getpid()) + "\n");
}

TEST_F(RunLockTest, SecondRunTakesOverWhenTheFirstEnds) {
    auto first = std::make_unique<RunLock>(folder.path(), recorded_wait(milliseconds(0)));
    on_sleep = [&] {
        if (sleeps.size() == 3)
            first.reset();
    };
    const RunLock second(folder.path(), recorded_wait(milliseconds(60000)));
    EXPECT_EQ(sleeps.size(), 3u);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(testing::read_file(second.path()), std::to_string(::getpid()) + "\n");
}

TEST_F(RunLockTest, LockOfAProcessThatDiedIsTakenOverAtOnce) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::alarm(30);  // never outlives the test
        const RunLock lock(folder.path());
        const char byte = 'x';
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(testing::read_file(folder.path() / "run.lock"), std::to_string(holder) + "\n");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);

    // The holder's id is still in the file; the lock itself went with the process.
    const RunLock taken(folder.path());
    EXPECT_EQ(testing::read_file(taken.path()), std::to_string(::getpid()) + "\n");
}

}  // namespace
}  // namespace orvela
