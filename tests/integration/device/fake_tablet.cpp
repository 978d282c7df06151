/*
 * Lets device tests prepare a fake tablet, steer its answers and read back what reached it, and
 * captures the program's own diagnostic lines. The tablet's location and password come from
 * environment variables read again on each call, so the tablet object holds no state and the files
 * on disk are the only shared data. The fixture's set-up first decides whether the test may run,
 * and only then installs a sink that appends lines to a mutex-guarded list. The console helpers
 * search that list, and tear-down removes the sink before printing the list for a failed test.
 */
#include "fake_tablet.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace orvela::testing {

namespace {

// An unset variable and one set to nothing both give "", because building a std::string from a
// null pointer is undefined.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// True when this process sees no network device but loopback: nothing can leave the machine.
bool only_loopback_network() {
    std::ifstream devices("/proc/self/net/dev");
    std::string line;
    int seen = 0;
    while (std::getline(devices, line)) {
        // The table's heading lines hold no colon and are skipped; an interface line such as "
        // lo: 1234 ..." is cut at its first colon.
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Interface names are padded on the left, so "    lo" has to become "lo" before the
        // comparison.
        name.erase(0, name.find_first_not_of(' '));
        if (name != "lo")
            return false;
        ++seen;
    }
    // A table that cannot be opened leaves the count at 0 and gives false, so an unreadable
    // network state counts as a refusal.
    return seen == 1;
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream input(path);
    std::string line;
    // A file that does not exist gives an empty list, so a log never written and an empty log look
    // the same to callers.
    while (std::getline(input, line))
        lines.push_back(line);
    return lines;
}

}  // namespace

std::optional<std::string> FakeTablet::unavailable_reason() {
    // Only the exact value "1" counts as running inside the fake tablet; otherwise the launcher's
    // own reason is preferred to the general one.
    if (env("ORVELA_FAKE_TABLET") != "1") {
        const std::string reason = env("ORVELA_FAKE_TABLET_UNAVAILABLE");
        return reason.empty() ? "not started through scripts/fake-tablet" : reason;
    }
    return std::nullopt;
}

std::string FakeTablet::address() const {
    return env("ORVELA_FAKE_TABLET_ADDRESS");
}
std::string FakeTablet::password() const {
    return env("ORVELA_FAKE_TABLET_PASSWORD");
}
std::filesystem::path FakeTablet::documents() const {
    return env("ORVELA_FAKE_TABLET_DOCUMENTS");
}
std::filesystem::path FakeTablet::state() const {
    return env("ORVELA_FAKE_TABLET_STATE");
}

void FakeTablet::put(const std::string& name, std::string_view data) const {
    // The name may contain a folder, as "UUID/p1.rm" does. This also brings back the document
    // folder itself after a test has removed it.
    std::filesystem::create_directories((documents() / name).parent_path());
    write_file(documents() / name, data);
}

std::string FakeTablet::get(const std::string& name) const {
    return read_file(documents() / name);
}

bool FakeTablet::has(const std::string& name) const {
    return std::filesystem::exists(documents() / name);
}

std::map<std::string, std::string> FakeTablet::snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents())) {
        // Folders are left out, so comparing two snapshots does not notice an empty folder that
        // appeared or vanished.
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), documents()).string()] =
                read_file(entry.path());
        }
    }
    return files;
}

void FakeTablet::seed_document(const std::string& uuid, const std::string& visible_name,
                               bool deleted, const std::string& parent, int page_count) const {
    // The ordered JSON type keeps the keys in the order written here. The times are strings
    // holding a fixed past moment, which lets a test prove that an upload moved lastModified
    // forward.
    nlohmann::ordered_json metadata = {{"deleted", deleted},
                                       {"lastModified", "1700000000000"},
                                       {"lastOpened", "1700000000000"},
                                       {"lastOpenedPage", 3},
                                       {"metadatamodified", false},
                                       {"modified", false},
                                       {"parent", parent},
                                       {"pinned", false},
                                       {"synced", true},
                                       {"type", "DocumentType"},
                                       {"version", 4},
                                       {"visibleName", visible_name}};
    // Only pageCount follows the argument; the page list is the same two entries for any count,
    // including the default 0.
    nlohmann::ordered_json content = {{"coverPageNumber", 0},
                                      {"fileType", "pdf"},
                                      {"orientation", "portrait"},
                                      {"pageCount", page_count},
                                      {"pages", nlohmann::ordered_json::array({"p1", "p2"})}};
    put(uuid + ".metadata", metadata.dump(4));
    put(uuid + ".content", content.dump(4));
    // The identifier is part of the bytes, so a test can tell whose PDF it is reading and whether
    // it is still the old one.
    put(uuid + ".pdf", "%PDF-1.4 old planner " + uuid);
    put(uuid + ".pagedata", "Blank\nBlank\n");
    put(uuid + ".local", "{}");
    put(uuid + "/p1.rm", "handwriting on page one of " + uuid);
    put(uuid + ".thumbnails/p1.png", "thumbnail");
}

void FakeTablet::set_web_answer(const std::string& answer) const {
    write_file(state() / "web-answer", answer);
}
void FakeTablet::set_second_web_answer(const std::string& answer) const {
    write_file(state() / "web-answer-second", answer);
}
void FakeTablet::set_upload_answer(const std::string& answer) const {
    write_file(state() / "upload-answer", answer);
}

std::vector<std::string> FakeTablet::web_requests() const {
    return read_lines(state() / "web-requests.log");
}

std::map<std::string, std::string> FakeTablet::web_uploads() const {
    std::map<std::string, std::string> files;
    // Unlike the log readers, this throws if the folder does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(state() / "uploads")) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

std::vector<std::string> FakeTablet::systemctl_calls() const {
    return read_lines(state() / "systemctl.log");
}

int FakeTablet::ssh_server_processes() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders in /proc have purely numeric names; entries such as "self" or "net" are
        // passed over here.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        // A process may end between the listing and this read; the read then fails and the process
        // is simply not counted.
        if (std::getline(comm, command) && command == "dropbear")
            ++count;
    }
    return count;
}

void FakeTabletTest::SetUp() {
    // This check comes before the network check so that a run outside the fake tablet is skipped
    // instead of failing. Either macro returns from here, and the test body then does not run.
    if (const auto reason = FakeTablet::unavailable_reason())
        GTEST_SKIP() << *reason;
    // Never talk to anything but the fake tablet: this process must be in its own network.
    ASSERT_TRUE(only_loopback_network())
        << "refusing to run: this process sees network devices besides loopback";
    // The callback uses this fixture and copies the line, since a string_view does not own its
    // text. The lock lets lines arrive from another thread while a test reads the list.
    _sink = std::make_unique<ScopedDiagnosticSink>([this](std::string_view line) {
        std::lock_guard lock(_console_mutex);
        _console.emplace_back(line);
    });
}

void FakeTabletTest::TearDown() {
    // The sink goes first, so no callback can touch the fixture while it is being printed or
    // destroyed.
    _sink.reset();
    if (HasFailure()) {
        for (const auto& line : console())
            std::cerr << "console: " << line << '\n';
    }
}

TabletEndpoint FakeTabletTest::endpoint(bool web_on) const {
    TabletEndpoint result;
    result.address = tablet.address();
    result.ssh_port = 22;
    result.web_port = web_on ? 80 : CLOSED_PORT;
    return result;
}

std::unique_ptr<RemarkableSyncManager> FakeTabletTest::make_manager(bool web_on) const {
    return make_manager(endpoint(web_on));
}

std::unique_ptr<RemarkableSyncManager> FakeTabletTest::make_manager(
    const TabletEndpoint& endpoint) const {
    // Managers made in one test share the same "sync" folder, so anything kept there carries over
    // from one to the next.
    auto manager = std::make_unique<RemarkableSyncManager>(work.path() / "sync", endpoint);
    // Retries go ahead without sleeping; a test that checks the waiting time installs its own
    // function over this one.
    manager->set_retry_wait([](std::chrono::seconds) {});
    return manager;
}

std::filesystem::path FakeTabletTest::make_pdf(const std::string& name,
                                               const std::string& bytes) const {
    const auto path = work.path() / name;
    write_file(path, bytes);
    return path;
}

std::vector<std::string> FakeTabletTest::console() const {
    std::lock_guard lock(_console_mutex);
    // Returning a copy lets callers loop over the lines without holding the lock.
    return _console;
}

void FakeTabletTest::clear_console() {
    std::lock_guard lock(_console_mutex);
    _console.clear();
}

bool FakeTabletTest::console_has(const std::string& line) const {
    for (const auto& entry : console()) {
        if (entry == line)
            return true;
    }
    return false;
}

int FakeTabletTest::console_index(const std::string& prefix) const {
    const auto lines = console();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test.
        if (lines[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int FakeTabletTest::console_count(const std::string& prefix) const {
    int count = 0;
    for (const auto& line : console()) {
        if (line.rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

bool FakeTabletTest::wait_for_connections_closed() const {
    // At most 200 rounds of 10 ms, about two seconds. A count of 1 means that only the listener is
    // left.
    for (int i = 0; i < 200; ++i) {
        if (tablet.ssh_server_processes() == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace orvela::testing
