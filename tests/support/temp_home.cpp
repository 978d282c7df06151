/*
 * Gives a test a throwaway folder, makes it the process's HOME, and offers small helpers to read,
 * write and inspect files. TempHome owns a TempDir: it saves the old HOME, and its destructor puts
 * that back before the member folder is removed. HOME belongs to the whole process, so overlapping
 * TempHome objects have to end in the reverse order of their creation.
 */
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace orvela::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvela-test-XXXXXX").string();
    // mkdtemp() writes the chosen name over the six X characters, so it needs a writable buffer
    // ending in a null character.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    _path = buffer.data();
}

TempDir::~TempDir() {
    // The overload with an error code reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

TempHome::TempHome() {
    // The flag tells an unset HOME from an empty one, so the destructor can restore either state.
    if (const char* home = std::getenv("HOME")) {
        _previous = home;
        _had_previous = true;
    }
    ::setenv("HOME", _dir.path().c_str(), 1);
}

TempHome::~TempHome() {
    if (_had_previous) {
        ::setenv("HOME", _previous.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, std::string_view data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // Looks one level deep; subfolders are listed by name but not entered.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100600 becomes 0600. A failed stat() leaves the zeroed struct, so the result is then 0.
    return status.st_mode & 07777;
}

}  // namespace orvela::testing
