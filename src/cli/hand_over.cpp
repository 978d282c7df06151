/*
 * Decides whether this process can serve a command line and, if not, replaces the process with the
 * full program through execv. main has to store argv first, because a hand-over can also begin
 * later, inside a run, when a HandOverCredentialStore method is called. The full program then
 * starts from the beginning with the same arguments, and whatever this process had worked out in
 * memory is dropped.
 */
#include "cli/hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/cli_main.h"

namespace orvela::cli {

namespace {

constexpr const char* FULL_PROGRAM_NAME = "orvela-cli-full";

char** g_argv = nullptr;

// Takes the bare option or option=value: "--calendar=a.ics" has '=' at index 10 and matches, while
// "--calendars" has 's' there and does not.
bool is_option(std::string_view argument, std::string_view option) {
    return argument == option || (argument.size() > option.size() && argument.starts_with(option) &&
                                  argument[option.size()] == '=');
}

}  // namespace

bool quick_program_serves(int argc, const char* const* argv) {
    if (argc < 2 || std::string_view(argv[1]) != "generate")
        return false;
    bool day_map = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-h" || is_option(argument, "--help") || is_option(argument, "--calendar"))
            return false;
        // The scan goes on after a match, since a later --calendar or --help must still send the
        // line to the full program.
        day_map = day_map || is_option(argument, "--day-map");
    }
    return day_map;
}

std::optional<std::filesystem::path> full_program_path(
    const std::filesystem::path& this_program, const std::filesystem::path& installed_relative) {
    const std::filesystem::path folder = this_program.parent_path();
    // The neighbour is tried first. For the other, /usr/bin joined with ../lib/x becomes
    // /usr/lib/x by text alone, without following links on disk.
    for (const std::filesystem::path& candidate :
         {folder / FULL_PROGRAM_NAME, (folder / installed_relative).lexically_normal()}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

void remember_command_line(char** argv) {
    g_argv = argv;
}

// A failure ends the process at once: a hand-over can come in the middle of a run, with its
// threads at work, and nothing has been written that needs finishing.
void hand_over_to_full_program() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::optional<std::filesystem::path> full =
        error ? std::nullopt : full_program_path(self, ORVELA_FULL_CLI_RELATIVE);
    if (!full || g_argv == nullptr) {
        print_cli_error("the program " + std::string(FULL_PROGRAM_NAME) + " was not found beside " +
                        (error ? std::string("this program") : self.string()) +
                        "; reinstall Orvela");
        end_run(1);
    }
    // execv discards the process image with its stdio buffers, so output still waiting there would
    // be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(full->c_str(), g_argv);
    // Reached when execv fails, as a successful call does not return.
    print_cli_error("cannot start " + full->string() + ": " + std::strerror(errno));
    end_run(1);
}

std::optional<std::string> HandOverCredentialStore::read(const std::string&) {
    hand_over_to_full_program();
}

void HandOverCredentialStore::write(const std::string&, const std::string&) {
    hand_over_to_full_program();
}

void HandOverCredentialStore::remove(const std::string&) {
    hand_over_to_full_program();
}

bool HandOverCredentialStore::persistent() const {
    hand_over_to_full_program();
}

}  // namespace orvela::cli
