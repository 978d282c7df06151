// How a second start of the window finds the first one: the lock file in the settings folder
// that the running window holds, the local socket it listens on, and what the two say.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvela::desktop {

inline constexpr const char* INSTANCE_LOCK_FILE_NAME = "window.lock";
// What a second start sends, and what the running window answers once it has queued the
// show command.
inline constexpr std::string_view SHOW_REQUEST = "show_window\n";
inline constexpr std::string_view SHOWN_REPLY = "shown\n";
// The line the second start prints before it ends.
inline constexpr std::string_view ALREADY_RUNNING_LINE =
    "Orvela is already running; its window was brought forward.";
// The running window's log line when a second start asked for it.
inline constexpr std::string_view SHOWN_BY_SECOND_START_LINE = "Shown by a second start";

// The local server name of the window using `config_dir`: "orvela-" and 16 hex digits of a
// hash of the folder's absolute, normalised path (and the user, where there is one), so that
// windows of other settings folders or users never answer, and the name stays short enough
// for a socket path.
std::string instance_server_name(const std::filesystem::path& config_dir);

}  // namespace orvela::desktop
