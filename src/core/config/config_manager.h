// Every setting of the application, the calendar list and the tablet document's identifier,
// kept in one JSON file in the user's home folder. The SSH password is offered under the key
// `ssh_password` like any other setting but lives in a credential store; one written into the
// file by hand is moved there as soon as a credential store can be used.
//
// Several processes may use the same file (the window and a scheduled sync): a save takes an
// advisory lock on "{file}.lock", re-reads the file and writes only the keys this store changed
// onto what is there, so no process loses another's changes. A file that cannot be read is
// never overwritten: the save first moves it aside as "{file}.broken-YYYYMMDD-HHMMSS".
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/config_json.h"
#include "core/config/credential_store.h"
#include "core/utils/clock.h"

namespace orvela {

inline constexpr std::string_view CONFIG_FOLDER_NAME = ".orvela";
inline constexpr std::string_view CONFIG_FILE_NAME = "config.json";
inline constexpr std::string_view SSH_PASSWORD_KEY = "ssh_password";
// The colour of calendars taken over from the older address-only list.
inline constexpr std::string_view MIGRATED_CALENDAR_COLOR = "#4A4A4A";
// The tablet's address on its USB network link (stored for compatibility; never contacted
// from here).
inline constexpr std::string_view REMARKABLE_USB_ADDRESS = "10.11.99.1";

// One element of `calendars`.
struct CalendarEntry {
    std::string url;
    std::string color;
    std::string name;
    bool operator==(const CalendarEntry&) const = default;
};

class ConfigManager {
  public:
    // Uses `config_file`, or ".orvela/config.json" in the home folder when none is given;
    // creates the file's folder with its parents and loads the file. `credentials` keeps the
    // SSH password (memory for this run only when null); `clock` gives "now" (the system clock
    // when null). Throws std::filesystem::filesystem_error when the folder cannot be made.
    explicit ConfigManager(std::optional<std::filesystem::path> config_file = std::nullopt,
                           std::shared_ptr<CredentialStore> credentials = nullptr,
                           std::shared_ptr<const Clock> clock = nullptr);

    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;

    // The stored value, or nothing when the key is missing (a stored null is a value).
    std::optional<ConfigValue> get(std::string_view key) const;
    // The stored value, or `default_value` only when the key is missing.
    ConfigValue get(std::string_view key, const ConfigValue& default_value) const;
    // Stores the value and saves. For `ssh_password` the value goes to the credential store
    // instead (null or empty text forgets it); the file changes only to lose a password that
    // was written into it by hand.
    void set(std::string_view key, ConfigValue value);
    // Writes this store's changes onto the file as it now is (under the lock, through a
    // temporary file renamed over it) and takes the result as the map. A new file is readable
    // by its owner only; a replaced one keeps its permissions. Throws std::runtime_error.
    // Sets several keys (never the SSH password) in their order and writes the file once.
    void set_many(std::vector<std::pair<std::string, ConfigValue>> values);
    void save_config();
    // Sets `last_sync` to the local date and time now and saves.
    void update_last_sync();

    // The calendar list; takes over the older `calendar_urls` list (and saves) when
    // `calendars` is empty, and gives entries without a `name` an empty one. Elements that are
    // not objects are left out; members that are not text read as empty text.
    std::vector<CalendarEntry> get_calendars();
    // The addresses of the calendars, or of the older list when there are no calendars.
    std::vector<std::string> get_calendar_urls() const;
    // The planner's file name with ".pdf". The year is not part of the name. Throws
    // std::runtime_error when the stored name is not a file name (planner_file_name_problem).
    std::string get_pdf_filename(int year) const;
    // The sync folder joined with the planner's file name. The year is not part of the path.
    // Throws std::runtime_error when the stored name is not a file name.
    std::filesystem::path get_pdf_path(int year) const;

    const std::filesystem::path& config_dir() const { return _config_dir; }
    const std::filesystem::path& config_file() const { return _config_file; }
    const Clock& clock() const { return *_clock; }
    // The store that keeps the SSH password.
    CredentialStore& credentials() const { return *_credentials; }

    // The local date and time as the store writes it: YYYY-MM-DDTHH:MM:SS with ".ffffff"
    // microseconds unless they are zero.
    static std::string format_local_time(std::chrono::system_clock::time_point time);

  private:
    ConfigValue _defaults() const;
    void _load();
    void _take_password_from_file();
    bool _move_password_to_store(const ConfigValue& value);
    void _save_locked();
    void _keep_broken_file(const std::filesystem::path& file) const;
    std::optional<ConfigValue> _get_password() const;
    void _set_password(const ConfigValue& value);
    std::string _pdf_filename_locked() const;

    std::filesystem::path _config_file;
    std::filesystem::path _config_dir;
    std::shared_ptr<CredentialStore> _credentials;
    std::shared_ptr<const Clock> _clock;
    mutable std::mutex _mutex;
    ConfigValue _config;
    std::set<std::string> _changed;     // keys set or removed here since the last save
    bool _fill_calendar_names = false;  // get_calendars gave entries their empty `name`
};

// The default folder for the planner PDF: Documents/Orvela in the home folder.
std::filesystem::path default_sync_folder();

}  // namespace orvela
