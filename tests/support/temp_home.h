// A temporary HOME for one test: nothing touches the real ~/.orvela or ~/.cache.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>

namespace orvela::testing {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }

  private:
    std::filesystem::path _path;
};

// Points HOME at a temporary folder for the object's lifetime.
class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::filesystem::path& path() const { return _dir.path(); }

  private:
    TempDir _dir;
    std::string _previous;
    bool _had_previous = false;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view data);
// The names of the entries of a folder.
std::set<std::string> names_in(const std::filesystem::path& folder);
// The permission bits of a file (a test failure when it cannot be looked at).
mode_t mode_of(const std::filesystem::path& path);

}  // namespace orvela::testing
