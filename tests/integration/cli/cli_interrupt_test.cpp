// `orvela-cli generate` stopped while it writes the planner: nothing half-written stays in the
// folder, now or after the next run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::names_in;
using testing::run_cli;
using testing::TempHome;

const std::string CLI = std::string(ORVELA_BINARY_DIR) + "/src/cli/orvela-cli";

bool holds_temporary(const std::filesystem::path& folder) {
    for (const std::string& name : names_in(folder)) {
        if (name.find(".tmp-") != std::string::npos)
            return true;
    }
    return false;
}

// Starts a long `generate` into `folder`, waits until its temporary file is there, sends
// `signal_number` and gives the signal that ended it (0 when it ended otherwise, -1 when it
// never started writing).
int generate_and_stop(const std::filesystem::path& folder, int signal_number) {
    const std::string output = (folder / "planner.pdf").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
        // A signal this test process ignores (as a background job does) would stay ignored.
        ::signal(SIGINT, SIG_DFL), ::signal(SIGTERM, SIG_DFL);
        ::execl(CLI.c_str(), CLI.c_str(), "generate", "--year", "2028", "--daily-note-pages", "5",
                "--output", output.c_str(), nullptr);
        ::_exit(127);
    }
    // Bounded: a few thousand looks, each after a short pause.
    bool writing = false;
    for (int look = 0; look < 6000 && !writing; ++look) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return -1;  // ended before it started writing
        writing = holds_temporary(folder);
        if (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, writing ? signal_number : SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!writing)
        return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(CliInterrupt, AStopRequestDuringGenerateLeavesNoTemporary) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        TempHome home;
        const auto folder = home.path() / "planners";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(generate_and_stop(folder, signal_number), signal_number);
        EXPECT_TRUE(names_in(folder).empty()) << *names_in(folder).begin();
    }
}

TEST(CliInterrupt, AKilledGenerateLeavesATemporaryThatTheNextRunRemoves) {
    TempHome home;
    const auto folder = home.path() / "planners";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(generate_and_stop(folder, SIGKILL), SIGKILL);
    ASSERT_TRUE(holds_temporary(folder));

    const auto output = folder / "planner.pdf";
    const auto result = run_cli({"generate", "--year", "2026", "--output", output.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(names_in(folder), std::set<std::string>{"planner.pdf"});
}

}  // namespace
}  // namespace orvela
