// orvela-cli's tablet subcommands against the fake tablet.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

const std::string PLANNER_FILE = "2026 Daily Planner.pdf";

// A program started in the background with its output in files; killed when the object goes
// and it still runs.
class Process {
  public:
    explicit Process(const std::vector<std::string>& argv) {
        const auto out = _io.path() / "out", err = _io.path() / "err";
        _pid = ::fork();
        if (_pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0), ::dup2(out_fd, 1), ::dup2(err_fd, 2);
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Process() {
        if (!_status) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    static std::vector<std::string> cli(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(ORVELA_BINARY_DIR) + "/src/cli/orvela-cli");
        return args;
    }

    void signal(int number) const { ::kill(_pid, number); }
    pid_t pid() const { return _pid; }
    bool finished() {
        if (!_status) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid)
                _status = status;
        }
        return _status.has_value();
    }
    // The exit code, or -1 when a signal ended the program.
    int wait() {
        if (!_status) {
            int status = 0;
            ::waitpid(_pid, &status, 0);
            _status = status;
        }
        return WIFEXITED(*_status) ? WEXITSTATUS(*_status) : -1;
    }
    std::string out() const { return read_file(_io.path() / "out"); }
    std::string err() const { return read_file(_io.path() / "err"); }

  private:
    TempDir _io;
    pid_t _pid = -1;
    std::optional<int> _status;
};

// Names created in (or moved into) a folder, seen as they appear.
class CreationWatch {
  public:
    explicit CreationWatch(const std::filesystem::path& folder)
        : _fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        ::inotify_add_watch(_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~CreationWatch() { ::close(_fd); }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    // Waits (bounded) until a name ending in `suffix` appears while `process` runs.
    bool wait_for(const std::string& suffix, Process& process) {
        for (int round = 0; round < 1200; ++round) {
            pollfd ready{_fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                alignas(inotify_event) char buffer[8192];
                const ssize_t length = ::read(_fd, buffer, sizeof buffer);
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    const std::string name = event->len ? event->name : "";
                    if (name.size() >= suffix.size() &&
                        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                        return true;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (process.finished())
                return false;
        }
        return false;
    }

  private:
    int _fd;
};

// Names in the tablet's document folder that end in `suffix`.
std::vector<std::string> files_ending(const FakeTablet& tablet, const std::string& suffix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tablet.documents())) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

using CliDeviceTest = FakeTabletTest;

TEST_F(CliDeviceTest, DetectPrintsTheConnectionInfoOrFails) {
    struct Case {
        const char* name;
        std::string web_answer;
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    };
    const Case cases[] = {
        {"web interface on", "200", {"detect"}, 0, "USB Web Interface\n"},
        {"web interface answers 404", "404", {"detect"}, 0, "USB Connected\n"},
        {"nothing on the SSH port", "200", {"detect", "--ssh-port", "9"}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tablet.set_web_answer(c.web_answer);
        const CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.out, c.out);
        if (c.exit_code == 3) {
            EXPECT_EQ(result.err,
                      "orvela-cli: error: reMarkable not detected at 10.11.99.1: connect it by "
                      "USB and wake it up\n");
        }
    }
}

class CliSyncTest : public FakeTabletTest {
  protected:
    void SetUp() override {
        FakeTabletTest::SetUp();
        if (IsSkipped())
            return;
        write_file(work.path() / "work.ics",
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                   "BEGIN:VEVENT\r\nUID:one@test\r\nDTSTAMP:20260101T000000Z\r\n"
                   "DTSTART:20260127T090000Z\r\nDTEND:20260127T100000Z\r\nSUMMARY:Review\r\n"
                   "END:VEVENT\r\nEND:VCALENDAR\r\n");
        write_file(work.path() / "password", tablet.password() + "\n");
        settings = {{"calendars",
                     {{{"url", "file://" + (work.path() / "work.ics").string()},
                       {"color", "#2196F3"},
                       {"name", "Work"}}}},
                    {"default_year", 2026},
                    {"timezone", "Europe/Berlin"},
                    {"sync_folder", (work.path() / "planners").string()},
                    {"pdf_filename", "2026 Daily Planner"}};
        save_settings();
    }

    std::filesystem::path config_file() const { return home.path() / ".orvela" / "config.json"; }
    void save_settings() { write_file(config_file(), settings.dump(2)); }
    nlohmann::ordered_json stored() const {
        return nlohmann::ordered_json::parse(read_file(config_file()));
    }
    std::vector<std::string> sync_args(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args{"sync", "--password-file",
                                      (work.path() / "password").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    CliResult sync(std::vector<std::string> extra = {}) { return run_cli(sync_args(extra)); }

    nlohmann::ordered_json settings;
};

TEST_F(CliSyncTest, SecondSyncReplacesAndMoreNotePagesMakeANewDocument) {
    const CliResult first = sync();
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("SUCCESS: \u2713 Successfully synced to device!\n"), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("INFO: Found 1 events across 1 days\n"), std::string::npos);
    const std::string created = stored().at("device_doc_uuid");
    EXPECT_TRUE(tablet.has(created + ".pdf"));
    EXPECT_FALSE(stored().at("last_sync").is_null());
    tablet.put(created + "/page-40.rm", "handwriting for January 27");

    const CliResult second = sync();
    ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
    EXPECT_EQ(stored().at("device_doc_uuid"), created);
    EXPECT_NE(
        second.err.find("Replacing existing document '2026 Daily Planner' (UUID: " + created + ")"),
        std::string::npos)
        << second.err;
    EXPECT_EQ(second.out.find("WARNING"), std::string::npos);
    const auto before_third = tablet.snapshot();

    settings = stored();
    settings["daily_note_pages"] = 1;
    save_settings();
    const CliResult third = sync();
    ASSERT_EQ(third.exit_code, 0) << third.out << third.err;
    const std::string replacement = stored().at("device_doc_uuid");
    EXPECT_NE(replacement, created);
    auto after = tablet.snapshot();
    for (const char* extension : {".metadata", ".content", ".pdf"}) {
        EXPECT_TRUE(after.erase(replacement + extension)) << extension;
    }
    EXPECT_EQ(after, before_third) << "the earlier planner and its notes stay untouched";
    EXPECT_NE(third.out.find("WARNING: The planner's layout changed (note pages 0 \u2192 1"),
              std::string::npos)
        << third.out;
    EXPECT_EQ(stored().at("device_doc_layout"),
              "year=2026;week_start=monday;note_pages=1;pages=796");
    EXPECT_EQ(tablet.systemctl_calls().size(), 3u);
}

TEST_F(CliSyncTest, ExitCodesTellWhatWentWrong) {
    const CliResult absent = sync({"--ssh-port", "9"});
    EXPECT_EQ(absent.exit_code, 3) << absent.err;
    EXPECT_NE(absent.out.find("ERROR: \u274c reMarkable not detected"), std::string::npos);

    tablet.set_upload_answer("500");
    write_file(work.path() / "password", "wrong");
    const CliResult failed = sync();
    EXPECT_EQ(failed.exit_code, 4) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("ERROR: \u2717 Sync failed: USB Web Interface Upload Failed"),
              std::string::npos)
        << failed.out;
    EXPECT_EQ(stored().count("device_doc_uuid"), 0u);

    const CliResult unreadable =
        run_cli({"sync", "--password-file", (work.path() / "missing").string()});
    EXPECT_EQ(unreadable.exit_code, 2);
    EXPECT_NE(unreadable.err.find("cannot read the password file"), std::string::npos);

    // A stored planner name that is a path is bad settings: nothing is detected or sent.
    const auto snapshot = tablet.snapshot();
    settings["pdf_filename"] = "../outside";
    save_settings();
    const CliResult bad_name = sync();
    EXPECT_EQ(bad_name.exit_code, 2) << bad_name.out << bad_name.err;
    EXPECT_NE(bad_name.err.find("pdf_filename"), std::string::npos) << bad_name.err;
    EXPECT_EQ(tablet.snapshot(), snapshot);
    settings["pdf_filename"] = "2026 Daily Planner";

    settings["calendars"] = nlohmann::ordered_json::array();
    save_settings();
    const CliResult no_calendars = sync();
    EXPECT_EQ(no_calendars.exit_code, 2);
    EXPECT_NE(no_calendars.err.find("Please add at least one calendar"), std::string::npos);
}

TEST_F(CliSyncTest, SshFailureThatFellBackToTheWebInterfaceIsNotAPlainSuccess) {
    struct Case {
        const char* name;
        std::string password;
        int exit_code;
        bool warned;
    };
    const Case cases[] = {
        // SSH was offered and failed: the web upload made another copy of the planner.
        {"wrong password", "wrong", 6, true},
        // No password stored or given: the web interface is the route of choice, not a fallback.
        {"no password", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(work.path() / "password", c.password);
        const auto uploads_before = tablet.web_uploads().size();
        const CliResult result = c.password.empty() ? run_cli({"sync"}) : sync();
        EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
        EXPECT_EQ(tablet.web_uploads().size(), uploads_before + 1);
        EXPECT_EQ(stored().count("device_doc_uuid"), 0u);
        const auto warning = result.out.find("WARNING: ");
        EXPECT_EQ(warning != std::string::npos, c.warned) << result.out;
        if (warning != std::string::npos) {
            const std::string line =
                result.out.substr(warning, result.out.find('\n', warning) - warning);
            EXPECT_NE(line.find("SSH Authentication Failed"), std::string::npos) << line;
            EXPECT_NE(line.find("new document"), std::string::npos) << line;
        }
    }
}

TEST_F(CliSyncTest, KilledFirstUploadLeavesNoVisibleDocument) {
    // The tablet lists a document by its .metadata file; stop the run while the PDF is on its way.
    CreationWatch watch(tablet.documents());
    Process run(Process::cli(sync_args()));
    ASSERT_TRUE(watch.wait_for(".partial", run)) << run.out() << run.err();
    run.signal(SIGKILL);
    run.wait();
    EXPECT_TRUE(files_ending(tablet, ".metadata").empty()) << "an empty document is listed";

    const CliResult next = sync();
    ASSERT_EQ(next.exit_code, 0) << next.out << next.err;
    const std::string uuid = stored().at("device_doc_uuid");
    EXPECT_EQ(files_ending(tablet, ".metadata"), std::vector<std::string>{uuid + ".metadata"});
    EXPECT_EQ(tablet.get(uuid + ".pdf"), read_file(work.path() / "planners" / PLANNER_FILE));
}

TEST_F(CliSyncTest, SecondSyncIsRefusedWhileTheFirstGoes) {
    ASSERT_EQ(sync().exit_code, 0);
    const std::string uuid = stored().at("device_doc_uuid");

    // Hold the first run in the middle of its upload and start a second run beside it: it is
    // refused at once, naming the first, and touches nothing.
    CreationWatch watch(tablet.documents());
    Process first(Process::cli(sync_args()));
    ASSERT_TRUE(watch.wait_for(".partial", first)) << first.out() << first.err();
    first.signal(SIGSTOP);
    const CliResult second = sync();
    first.signal(SIGCONT);
    const int first_exit = first.wait();

    EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
    EXPECT_EQ(second.err, "orvela-cli: error: Another sync run (process " +
                              std::to_string(first.pid()) +
                              ") is going on with these settings; try again when it has "
                              "finished.\n");
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(first_exit, 0) << first.out() << first.err();
    EXPECT_TRUE(tablet.web_uploads().empty()) << "a duplicate was made through the web interface";
    EXPECT_EQ(files_ending(tablet, ".metadata"), std::vector<std::string>{uuid + ".metadata"});
    EXPECT_TRUE(files_ending(tablet, ".partial").empty());
    EXPECT_EQ(stored().at("device_doc_uuid"), uuid);
    Process check({"/usr/bin/qpdf", "--check", (tablet.documents() / (uuid + ".pdf")).string()});
    EXPECT_EQ(check.wait(), 0) << check.out() << check.err();
}

// Offline, every calendar fails: the full planner on the tablet and in the sync folder stays.
TEST_F(CliSyncTest, NoCalendarLoadedUploadsNothing) {
    const std::string first = "file://" + (work.path() / "gone.ics").string();
    const std::string second = "file://" + (work.path() / "lost.ics").string();
    settings["calendars"] = {{{"url", first}, {"color", "#2196F3"}, {"name", "Gone"}},
                             {{"url", second}, {"color", "#4CAF50"}, {"name", "Lost"}}};
    save_settings();
    const auto before = tablet.snapshot();
    const CliResult result = sync();
    EXPECT_EQ(result.exit_code, 5) << result.out << result.err;
    EXPECT_NE(result.out.find("ERROR: \u2717 No calendar could be loaded (" + first + ", " +
                              second + "): nothing was generated or uploaded\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Generating"), std::string::npos) << result.out;
    EXPECT_EQ(tablet.snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(work.path() / "planners" / "2026 Daily Planner.pdf"));
    EXPECT_EQ(stored().count("last_sync") ? stored().at("last_sync").is_null() : true, true);
}

}  // namespace
}  // namespace orvela::testing
