// A temporary HOME for one test: nothing touches the real ~/.orvela or ~/.cache.
#pragma once

#include <filesystem>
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

}  // namespace orvela::testing
