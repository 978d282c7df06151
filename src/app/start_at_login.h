// The platform's entry that starts the window hidden to the tray when the user logs in: an XDG
// autostart file on Linux, the Run key of the current user on Windows, a LaunchAgent on macOS.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvela::app {

// Writes (`enabled`) or removes the entry that runs `program --hidden` at login. Nothing when
// it was done, else the reason it failed. Removing an entry that is not there is done.
std::optional<std::string> set_start_at_login(bool enabled, const std::filesystem::path& program);

}  // namespace orvela::app
