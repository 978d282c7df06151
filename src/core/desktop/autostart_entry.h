// The XDG autostart entry that starts the window hidden to the tray at login (Linux and other
// freedesktop systems): where it lives and what it holds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvela::desktop {

inline constexpr const char* AUTOSTART_FILE_NAME = "app.orvela.Orvela.desktop";
inline constexpr const char* HIDDEN_START_OPTION = "--hidden";

// `{xdg_config_home}/autostart/app.orvela.Orvela.desktop`; `{home}/.config` stands for an
// absent, empty or relative XDG_CONFIG_HOME (the base directory rule ignores relative ones).
std::filesystem::path autostart_entry_path(std::string_view xdg_config_home,
                                           const std::filesystem::path& home);

// One argument of an Exec line: as it is when it holds no reserved character, else in double
// quotes with `"`, `` ` ``, `$` and `\` escaped; `%` doubled (no field code).
std::string exec_argument(std::string_view argument);

// The entry: an application named Orvela with its icon, run as
// `Exec={program} --hidden` (the program quoted as an Exec argument and the value escaped as a
// desktop-entry string).
std::string autostart_entry_text(const std::filesystem::path& program);

}  // namespace orvela::desktop
