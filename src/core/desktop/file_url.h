// file:// addresses for local calendar files, in the standard form: forward slashes and every
// byte outside letters, digits and "_.-~/" percent-encoded.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvela::desktop {

// "/home/a b/x.ics" -> "file:///home/a%20b/x.ics";
// "C:\\Users\\x y\\a.ics" -> "file:///C:/Users/x%20y/a.ics".
std::string file_url_from_path(std::string_view absolute_path);
// Makes the path absolute, resolves symbolic links, then file_url_from_path.
std::string file_url_for_picked_file(const std::filesystem::path& path);

}  // namespace orvela::desktop
