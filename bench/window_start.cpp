// Start-up time of the window under a private X server:
//   window_start [--runs N] [--routed]
// Each run is a fresh process started by this driver: the time from its start to the window's
// first frame, and how long the deferred start holds the window thread. Prints each run and the
// minimum, median and maximum. Runs in a private network namespace (it re-executes itself under
// `unshare -n` when needed), so the window's device probes reach nothing; needs Xvfb.
// --routed gives that namespace a default route into a device that drops everything, so the
// probes wait for their time-outs as they do on a machine whose tablet is not plugged in.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window_start_probe.h"

extern char** environ;

namespace fs = std::filesystem;
using orvela::bench::monotonic_ns;
using orvela::bench::WindowStartFigures;

namespace {

constexpr const char* PROBE_VARIABLE = "ORVELA_WINDOW_START_PROBE";
constexpr const char* CONFIG_VARIABLE = "ORVELA_WINDOW_START_CONFIG";
constexpr const char* PROGRAM_FOLDER_VARIABLE = "ORVELA_WINDOW_START_PROGRAM_FOLDER";
constexpr int SERVER_START_MS = 10000;
constexpr int RUN_LIMIT_MS = 30000;

// True when this process sees no network device but loopback.
bool in_private_network() {
    std::ifstream devices("/proc/self/net/dev");
    std::string line;
    int row = 0;
    while (std::getline(devices, line)) {
        if (++row <= 2)
            continue;  // the two heading rows
        const auto colon = line.find(':');
        const auto start = line.find_first_not_of(' ');
        if (colon != std::string::npos && line.substr(start, colon - start) != "lo")
            return false;
    }
    return row > 0;
}

bool run_quietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives the private namespace a default route into a device that drops every packet, as on a
// machine with a network but no tablet: probes for the tablet then wait for their time-outs
// instead of failing at once. Called only once the namespace is known to be private.
bool add_dropping_default_route() {
    const std::vector<std::vector<std::string>> commands = {
        {"ip", "link", "set", "lo", "up"},
        // A tunnel device that nothing reads: what is sent into it is dropped.
        {"ip", "tuntap", "add", "dev", "orvela-drop", "mode", "tun"},
        {"ip", "link", "set", "orvela-drop", "up"},
        {"ip", "address", "add", "192.0.2.1/24", "dev", "orvela-drop"},
        {"ip", "route", "add", "default", "dev", "orvela-drop"},
    };
    return std::all_of(commands.begin(), commands.end(), run_quietly);
}

// A child process whose standard output this driver reads.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

std::optional<Child> spawn(const std::vector<std::string>& args,
                           const std::vector<std::string>& env, int keep_fd = -1) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int target = keep_fd >= 0 ? keep_fd : STDOUT_FILENO;
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], target);
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    Child child;
    const int failed =
        posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (failed != 0) {
        ::close(pipe_fds[0]);
        return std::nullopt;
    }
    child.output = pipe_fds[0];
    return child;
}

// Reads from `fd` until `done` holds for what was read, the writer closes, or time runs out.
std::string read_until(int fd, int limit_ms, const std::function<bool(const std::string&)>& done) {
    std::string text;
    const std::int64_t deadline = monotonic_ns() + std::int64_t{limit_ms} * 1'000'000;
    while (!done(text)) {
        const std::int64_t left_ms = (deadline - monotonic_ns()) / 1'000'000;
        if (left_ms <= 0)
            break;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left_ms));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(100'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            return text.substr(0, text.find('=') + 1) == e.substr(0, e.find('=') + 1);
        });
        if (!replaced)
            env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A settings file that looks like real use: three calendars read from local files.
fs::path write_home(const fs::path& home) {
    fs::create_directories(home / ".orvela");
    fs::create_directories(home / "calendars");
    std::string calendars;
    const char* const rows[][2] = {
        {"Work", "#2196F3"}, {"Family", "#F44336"}, {"Holidays", "#4CAF50"}};
    for (const auto& row : rows) {
        const fs::path file = home / "calendars" / (std::string(row[0]) + ".ics");
        std::ofstream(file) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela//Bench//EN\r\n"
                               "END:VCALENDAR\r\n";
        calendars += std::string(calendars.empty() ? "" : ",") + "{\"url\":\"file://" +
                     file.string() + "\",\"color\":\"" + row[1] + "\",\"name\":\"" + row[0] + "\"}";
    }
    const fs::path config = home / ".orvela" / "config.json";
    std::ofstream(config) << "{\"calendars\":[" << calendars
                          << "],\"timezone\":\"Europe/London\",\"sync_folder\":\""
                          << (home / "Documents" / "Orvela").string() << "\"}\n";
    return config;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print_row(const char* label, const std::vector<WindowStartFigures>& runs,
               const std::function<double(const WindowStartFigures&)>& figure) {
    std::vector<double> values;
    for (const auto& run : runs)
        values.push_back(figure(run));
    std::printf("%-40s min %6.3f s  median %6.3f s  max %6.3f s\n", label,
                *std::min_element(values.begin(), values.end()), median(values),
                *std::max_element(values.begin(), values.end()));
}

// A helper server that writes one line (its address) to `fd` once it takes clients.
struct Server {
    pid_t pid = -1;
    std::string address;
};

std::optional<Server> start_server(const std::vector<std::string>& args, int fd,
                                   const std::vector<std::string>& env = {}) {
    auto child = spawn(args, environment_with(env), fd);
    if (!child) {
        std::fprintf(stderr, "window_start: cannot start %s\n", args[0].c_str());
        return std::nullopt;
    }
    const std::string line = read_until(child->output, SERVER_START_MS, [](const std::string& t) {
        return t.find('\n') != std::string::npos;
    });
    ::close(child->output);
    if (line.find('\n') == std::string::npos) {
        std::fprintf(stderr, "window_start: %s did not start within %d ms\n", args[0].c_str(),
                     SERVER_START_MS);
        stop(child->pid);
        return std::nullopt;
    }
    return Server{child->pid, line.substr(0, line.find('\n'))};
}

int drive(int runs, const char* self) {
    // Xvfb picks a free display; a private session bus stands in for the desktop's, so that
    // no bus is started on demand during a measured start.
    const auto xvfb = start_server(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, 3);
    if (!xvfb)
        return 1;
    // What the bus starts on demand (a keyring) keeps its files in a home of its own.
    char bus_home_template[] = "/tmp/orvela-window-start-bus.XXXXXX";
    const char* made = ::mkdtemp(bus_home_template);
    if (!made) {
        stop(xvfb->pid);
        return 1;
    }
    const std::string bus_home = made;
    const auto bus = start_server(
        {"dbus-daemon", "--session", "--nofork", "--print-address=1"}, STDOUT_FILENO,
        {"HOME=" + bus_home, "XDG_RUNTIME_DIR=" + bus_home, "XDG_DATA_HOME=" + bus_home + "/data",
         "XDG_CACHE_HOME=" + bus_home + "/cache", "XDG_CONFIG_HOME=" + bus_home + "/config"});
    if (!bus) {
        stop(xvfb->pid);
        fs::remove_all(bus_home);
        return 1;
    }
    const std::string display = ":" + xvfb->address;
    const fs::path program_folder =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "app";

    std::vector<WindowStartFigures> results;
    int status = 0;
    for (int run = 1; run <= runs; ++run) {
        char home_template[] = "/tmp/orvela-window-start.XXXXXX";
        const char* home = ::mkdtemp(home_template);
        if (!home) {
            status = 1;
            break;
        }
        const fs::path config = write_home(home);
        const std::int64_t spawned_at = monotonic_ns();
        auto child = spawn(
            {self},
            environment_with({std::string(PROBE_VARIABLE) + "=" + std::to_string(spawned_at),
                              std::string(CONFIG_VARIABLE) + "=" + config.string(),
                              std::string(PROGRAM_FOLDER_VARIABLE) + "=" + program_folder.string(),
                              "DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + bus->address,
                              std::string("HOME=") + home, std::string("XDG_RUNTIME_DIR=") + home,
                              "QT_QPA_PLATFORM=xcb"}));
        std::optional<WindowStartFigures> figures;
        if (child) {
            // The probe ends its process right after the figures: read until it closes.
            const std::string output =
                read_until(child->output, RUN_LIMIT_MS, [](const std::string&) { return false; });
            ::close(child->output);
            int child_status = 0;
            const std::int64_t deadline = monotonic_ns() + 5'000'000'000;
            while (::waitpid(child->pid, &child_status, WNOHANG) == 0 && monotonic_ns() < deadline)
                ::usleep(10'000);
            if (::kill(child->pid, 0) == 0)
                stop(child->pid);
            else if (WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0)
                figures = orvela::bench::parse_figures(output);
            if (!figures)
                std::fprintf(stderr, "run %d failed: %s\n", run, output.c_str());
        }
        fs::remove_all(home);
        if (!figures) {
            status = 1;
            continue;
        }
        std::printf("run %d: first frame %.3f s, deferred start held the window %.3f s\n", run,
                    figures->first_frame, figures->longest_stall);
        results.push_back(*figures);
    }
    stop(bus->pid);
    stop(xvfb->pid);
    fs::remove_all(bus_home);
    if (results.empty())
        return 1;

    using F = WindowStartFigures;
    std::printf("\n%zu fresh processes under Xvfb, seconds from process start:\n", results.size());
    print_row("main entered (libraries loaded)", results, &F::main_entered);
    print_row("application object made", results, &F::toolkit_ready);
    print_row("window contents built", results, &F::window_built);
    print_row("first paint event", results, &F::first_paint);
    print_row("first frame (target under 0.3 s)", results, &F::first_frame);
    print_row("  processor time used by then", results, &F::cpu_at_first_frame);
    print_row("\"Loading dependencies...\" logged", results, &F::loading_line);
    print_row("\"Ready!\" logged", results, &F::ready_line);
    std::printf("\nthe deferred start on the window thread:\n");
    print_row("\"Loading...\" to \"Ready!\"", results,
              [](const F& f) { return f.ready_line - f.loading_line; });
    print_row("longest stall after the first frame", results, &F::longest_stall);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* spawned_at = std::getenv(PROBE_VARIABLE)) {
        orvela::bench::ProbeSettings settings;
        settings.spawned_at_ns = std::strtoll(spawned_at, nullptr, 10);
        settings.config_file = std::getenv(CONFIG_VARIABLE);
        settings.program_folder = std::getenv(PROGRAM_FOLDER_VARIABLE);
        ::unsetenv(PROBE_VARIABLE);
        return orvela::bench::run_window_start_probe(argc, argv, settings);
    }

    int runs = 7;
    bool routed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--routed") == 0)
            routed = true;
    }
    if (!in_private_network()) {
        // The window probes for the tablet at start; here it must reach nothing.
        std::vector<char*> again = {const_cast<char*>("unshare"), const_cast<char*>("-n"),
                                    const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            again.push_back(argv[i]);
        again.push_back(nullptr);
        ::execvp("unshare", again.data());
        std::fprintf(stderr, "window_start: cannot enter a private network namespace: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (routed && !add_dropping_default_route()) {
        std::fprintf(stderr, "window_start: cannot set up the dropping route\n");
        return 1;
    }
    return drive(runs, "/proc/self/exe");
}
