// orvela-cli's answers to mistakes on the command line, and what its error and warning lines
// show of outside text. Runs that would talk to a tablet point it at closed loopback ports.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "cli_runner.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::run_cli;
using testing::TempHome;

const std::vector<std::string> LOOPBACK_TABLET = {"--address", "127.0.0.1",  "--ssh-port",
                                                  "9",         "--web-port", "9"};

long line_count(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

TEST(CliOptions, EveryMistakeOnTheCommandLineExitsTwoWithOneLine) {
    TempHome home;
    const std::string out = (home.path() / "out.pdf").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"no_subcommand", {}, "subcommand"},
        {"unknown_subcommand", {"frobnicate"}, "frobnicate"},
        {"unknown_option", {"generate", "--output", out, "--colour", "x"}, "--colour"},
        {"not_a_number", {"generate", "--output", out, "--year", "soon"}, "soon"},
        {"hour_out_of_range", {"generate", "--output", out, "--start-hour", "24"}, "start-hour"},
        {"note_pages_beyond_the_window_range",
         {"generate", "--output", out, "--daily-note-pages", "6"},
         "daily-note-pages"},
        {"negative_note_pages",
         {"generate", "--output", out, "--daily-note-pages", "-1"},
         "daily-note-pages"},
        {"option_without_value", {"sync", "--password-file"}, "password-file"},
        {"bad_address", {"detect", "--address", "10.11.99"}, "address"},
        {"unknown_zone_for_events", {"events", "--timezone", "Mars/Olympus_Mons"}, "Mars"},
        {"unknown_zone_for_generate",
         {"generate", "--output", out, "--timezone", "Europe/Paaris"},
         "Europe/Paaris"},
        {"unknown_zone_for_sync", {"sync", "--timezone", "CEST"}, "CEST"},
        {"empty_zone", {"events", "--timezone", ""}, "time zone"},
        {"unknown_tablet_for_generate",
         {"generate", "--output", out, "--device", "rm3"},
         "\"rm3\" (give paper-pro-move, paper-pro or rm2)"},
        {"tablet_name_in_other_case", {"generate", "--output", out, "--device", "RM2"}, "RM2"},
        {"unknown_tablet_for_sync", {"sync", "--device", "paper"}, "paper-pro-move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, 2) << result.err;
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("orvela-cli: error: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.fragment), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Help is no mistake.
    const auto help = run_cli({"generate", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--daily-note-pages"), std::string::npos);
    for (const char* command : {"generate", "sync"}) {
        SCOPED_TRACE(command);
        const auto listed = run_cli({command, "--help"});
        for (const char* profile :
             {"paper-pro-move: 954 x 1696 px at 264 ppi", "paper-pro: 1620 x 2160 px at 229 ppi",
              "rm2: 1404 x 1872 px at 226 ppi"}) {
            EXPECT_NE(listed.out.find(profile), std::string::npos) << listed.out;
        }
    }
}

TEST(CliOptions, KnownZonesAndTheHighestNotePagesAreTaken) {
    TempHome home;
    const auto events = run_cli({"events", "--timezone", "Europe/Berlin", "--year", "2040"});
    EXPECT_EQ(events.exit_code, 0) << events.err;
    // Years after 2037 need no warning any more.
    EXPECT_EQ(events.err, "");
    const auto output = home.path() / "five.pdf";
    const auto generate = run_cli({"generate", "--year", "2026", "--daily-note-pages", "5",
                                   "--timezone", "Asia/Tokyo", "--output", output.string()});
    EXPECT_EQ(generate.exit_code, 0) << generate.err;
    EXPECT_TRUE(std::filesystem::exists(output));
}

class CliPasswordFile : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::write_file(home.path() / "work.ics",
                            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                            "SUMMARY:Review\r\nDTSTART:20260127T090000Z\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n");
        testing::write_file(home.path() / ".orvela" / "config.json",
                            R"({"calendars": [{"url": "file://)" +
                                (home.path() / "work.ics").string() +
                                R"(", "color": "#2196F3", "name": "Work"}], "default_year": 2026,
                "timezone": "UTC", "sync_folder": ")" +
                                (home.path() / "planners").string() + R"("})");
    }

    testing::CliResult sync(const std::string& password_file, const std::string& input = "") {
        std::vector<std::string> args = {"sync", "--password-file", password_file};
        args.insert(args.end(), LOOPBACK_TABLET.begin(), LOOPBACK_TABLET.end());
        return run_cli(args, input);
    }

    void expect_refused(const testing::CliResult& result, const std::string& fragment) {
        EXPECT_EQ(result.exit_code, 2) << result.err;
        EXPECT_EQ(line_count(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(fragment), std::string::npos) << result.err;
        // Refused before anything was made.
        EXPECT_FALSE(std::filesystem::exists(home.path() / "planners"));
    }

    TempHome home;
};

TEST_F(CliPasswordFile, AFileThatGivesNoPasswordIsAnError) {
    const auto dir = home.path();
    testing::write_file(dir / "empty", "");
    testing::write_file(dir / "only_line_end", "\n");
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        const char* name;
        std::string path;
        std::string fragment;
    };
    const Case cases[] = {
        {"empty_file", (dir / "empty").string(), "is empty"},
        {"only_a_line_end", (dir / "only_line_end").string(), "is empty"},
        {"folder", (dir / "folder").string(), "is a folder"},
        {"missing_file", (dir / "missing").string(), "cannot read the password file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(sync(c.path), c.fragment);
    }
    SCOPED_TRACE("empty_standard_input");
    expect_refused(sync("-", ""), "standard input");
}

TEST_F(CliPasswordFile, AStoredTabletProfileThatIsNoneIsRefused) {
    testing::write_file(home.path() / "password", "secret\n");
    const auto config = home.path() / ".orvela" / "config.json";
    std::string stored = testing::read_file(config);
    stored.insert(stored.rfind('}'), R"(, "device_profile": "paper-pro-mini")");
    testing::write_file(config, stored);
    expect_refused(sync((home.path() / "password").string()),
                   "stored device_profile \"paper-pro-mini\" is no tablet profile");
}

// A FIFO would hold the run until some writer came. The writer here stands by so that a run
// that does wait gets its password and ends; a run that refuses the FIFO never meets it, and
// the writer is then released by opening the FIFO here.
TEST_F(CliPasswordFile, AFifoIsRefusedWithoutWaiting) {
    const auto fifo = home.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "secret\n", 7);
            ::close(fd);
        }
    });
    const auto result = sync(fifo.string());
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0)
        ::close(release);
    expect_refused(result, "not a regular file");
}

TEST(CliOutsideText, ErrorAndWarningLinesEscapeControlsAndMaskCredentials) {
    TempHome home;
    // An unknown TZID carrying terminal commands reaches a warning line.
    testing::write_file(
        home.path() / "tz.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\n"
        "SUMMARY:Review\r\nDTSTART;TZID=\"\x1B]0;owned\x07\x1B[2J\":20260127T090000\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const auto warned = run_cli({"events", "--year", "2026", "--timezone", "UTC", "--calendar",
                                 "file://" + (home.path() / "tz.ics").string()});
    EXPECT_EQ(warned.exit_code, 0) << warned.err;
    EXPECT_EQ(warned.err.find('\x1B'), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << warned.err;

    // A feed address with credentials that cannot be loaded (nothing listens on port 9).
    const auto failed = run_cli({"events", "--year", "2026", "--timezone", "UTC", "--calendar",
                                 "http://planner:t0ken@127.0.0.1:9/cal.ics"});
    EXPECT_EQ(failed.err.find("t0ken"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("http://***@127.0.0.1:9/cal.ics"), std::string::npos) << failed.err;

    // A path given on the command line comes back in an error line.
    const auto missing =
        run_cli({"generate", "--day-map", (home.path() / "\x1B[2Jgone.json").string(), "--output",
                 (home.path() / "p.pdf").string()});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(line_count(missing.err), 1) << missing.err;
    EXPECT_EQ(missing.err.find('\x1B'), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("\\x1B[2Jgone.json"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace orvela
