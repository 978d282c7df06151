#include "core/desktop/file_url.h"

#include <cstdio>

namespace orvela::desktop {

namespace {

// ASCII letters only, whatever the locale says.
bool is_ascii_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool kept_as_is(unsigned char byte) {
    return is_ascii_letter(byte) || (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' ||
           byte == '-' || byte == '~' || byte == '/';
}

std::string percent_encoded(std::string_view path) {
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept_as_is(byte)) {
            encoded += c;
        } else {
            // Room for "%", two hex digits and the final null. The byte is unsigned, so 0xC3 gives
            // "%C3" and not a sign-extended number that would be cut short.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

// "C:\..." or "C:/...": a Windows path with a drive letter.
bool has_drive_letter(std::string_view path) {
    return path.size() >= 3 && is_ascii_letter(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace

std::string file_url_from_path(std::string_view absolute_path) {
    // A path such as "/home/x" brings the third slash itself; a drive path has none, so the return
    // below adds it.
    if (!has_drive_letter(absolute_path))
        return "file://" + percent_encoded(absolute_path);
    // On Windows the backslash separates folders; the drive's colon stays as it is.
    std::string rest(absolute_path.substr(2));
    for (char& c : rest) {
        if (c == '\\')
            c = '/';
    }
    return "file:///" + std::string(absolute_path.substr(0, 2)) + percent_encoded(rest);
}

std::string file_url_for_picked_file(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::absolute(path, error);
    if (error)
        resolved = path;
    // weakly_canonical accepts a path whose last parts do not exist. If it fails, "." and ".." are
    // still removed from the text, but links stay unresolved.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(resolved, error);
    resolved = error ? resolved.lexically_normal() : std::move(canonical);
    return file_url_from_path(resolved.generic_string());
}

}  // namespace orvela::desktop
