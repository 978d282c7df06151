/*
 * Builds the path and the text of the login entry without touching the disk. The program path is
 * escaped twice, in a fixed order: exec_argument quotes it for the Exec line, then escaped_value
 * escapes that whole command as a string value.
 */
#include "core/desktop/autostart_entry.h"

namespace orvela::desktop {

namespace {

// `%` is not listed because exec_argument doubles it with or without quotes.
constexpr std::string_view RESERVED = " \t\n\"'\\><~|&;$*?#()`";

// The string escapes of a desktop-entry value, applied over the Exec quoting.
std::string escaped_value(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::filesystem::path autostart_entry_path(std::string_view xdg_config_home,
                                           const std::filesystem::path& home) {
    std::filesystem::path base(xdg_config_home);
    if (xdg_config_home.empty() || !base.is_absolute())
        base = home / ".config";
    return base / "autostart" / AUTOSTART_FILE_NAME;
}

std::string exec_argument(std::string_view argument) {
    std::string out;
    // An empty argument is quoted so that it stays an argument instead of vanishing from the line.
    const bool quoted = argument.empty() || argument.find_first_of(RESERVED) != std::string::npos;
    if (quoted)
        out += '"';
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    if (quoted)
        out += '"';
    return out;
}

std::string autostart_entry_text(const std::filesystem::path& program) {
    // For the program /a$b, exec_argument gives "/a\$b" in quotes and escaped_value then makes it
    // "/a\\$b". The option is added after the quoting, so it stays a separate argument.
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Orvela\n"
               "Comment=Start Orvela hidden to the tray at login\n"
               "Exec=") +
           escaped_value(exec_argument(program.string()) + " " + HIDDEN_START_OPTION) +
           "\n"
           "Icon=app.orvela.Orvela\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace orvela::desktop
