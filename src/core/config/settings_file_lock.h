// An advisory lock (flock) on a lock file beside the settings file, held while a process
// re-reads, merges and rewrites the settings, so two processes never save over each other.
#pragma once

#include <chrono>
#include <filesystem>

namespace orvela {

class SettingsFileLock {
  public:
    // Takes the lock on `lock_file` (created, owner only, when missing), waiting up to
    // `patience` for another process to let go. Throws std::runtime_error with a readable
    // message when the file cannot be made or the lock is not given in time.
    explicit SettingsFileLock(const std::filesystem::path& lock_file,
                              std::chrono::milliseconds patience = std::chrono::seconds(10));
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

  private:
    int _fd = -1;
};

}  // namespace orvela
