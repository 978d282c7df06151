/*
 * Keeps the settings in memory on top of a JSON file that other processes may also write. Loading
 * lays the file's members over built-in defaults; a setter changes the in-memory object, records
 * the key in _changed and saves. A save takes the file lock, rereads the file, puts only the
 * recorded keys onto it, writes the result and adopts it as the new state. The SSH password goes
 * to the credential store instead and stays in the file only while no persistent store has taken
 * it. _mutex guards the in-memory state; apart from construction, callers of the _locked methods
 * hold it.
 */
#include "core/config/config_manager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/config/fallback_credential_store.h"
#include "core/config/planner_file_name.h"
#include "core/config/settings_file_lock.h"
#include "core/utils/atomic_file.h"
#include "core/utils/diagnostics.h"
#include "core/utils/home_folder.h"
#include "core/utils/json_nesting.h"

namespace orvela {

namespace {

// Rounds down to whole seconds so that the fraction format_local_time adds is never negative, even
// before 1970.
std::tm local_tm(std::chrono::system_clock::time_point time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

int local_year(const Clock& clock) {
    return local_tm(clock.now()).tm_year + 1900;
}

// What a settings file holds: nothing (missing, empty, or not a regular file, which a save
// refuses to replace), something that cannot be read as settings, or the settings object.
// A file that exists but cannot be opened or read now (no permission, an I/O error) is
// unreadable: it may well hold good settings, so it is neither moved aside nor replaced.
struct StoredSettings {
    // In a save, unreadable makes it throw, broken gets the old file renamed first, and absent
    // simply starts from the defaults.
    enum class State { absent, unreadable, broken, read };
    State state = State::absent;
    ConfigValue object;
    std::string problem;
};

StoredSettings read_stored_settings(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        // ENOTDIR means that a parent in the path is a plain file, so the settings file cannot
        // exist either.
        if (error == ENOENT || error == ENOTDIR)
            return {};
        return {StoredSettings::State::unreadable, {}, std::generic_category().message(error)};
    }
    // Checked before opening, because opening a named pipe could block.
    if (!S_ISREG(status.st_mode))
        return {};
    const StoredSettings broken{StoredSettings::State::broken, {}, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Copied at once, since later library calls may change errno.
        const int error = errno;
        return {StoredSettings::State::unreadable, {}, std::generic_category().message(error)};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return {StoredSettings::State::unreadable, {}, "read error"};
    const std::string content = text.str();
    if (content.find_first_not_of(" \t\r\n") == std::string::npos)
        return {};  // nothing in it to keep
    try {
        ConfigValue object = parse_json_with_nesting_limit(content);
        // Valid JSON such as [] or 5 is broken too: overlay needs an object with members.
        if (!object.is_object())
            return broken;
        return {StoredSettings::State::read, std::move(object), {}};
    } catch (const std::exception&) {  // not JSON, or nested too deeply to handle safely
        return broken;
    }
}

// Members of the file replace defaults in place; other keys follow in file order.
void overlay(ConfigValue& config, ConfigValue&& stored) {
    // The replacement is not recursive: a stored window_geometry of {"width": 1000} replaces the
    // whole default object, so height is then missing.
    for (auto& [key, value] : stored.items())
        config[key] = std::move(value);
}

void fill_missing_calendar_names(ConfigValue& config) {
    const auto calendars = config.find("calendars");
    if (calendars == config.end() || !calendars->is_array())
        return;
    for (ConfigValue& entry : *calendars) {
        if (entry.is_object() && !entry.contains("name"))
            entry["name"] = "";
    }
}

// A number does not count as empty: an unquoted 1234 in the file is a password, which
// _set_password stores as the text "1234".
bool is_empty_password(const ConfigValue& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

// A member of the wrong type reads as "", because get<std::string>() would throw on a hand-edited
// number or null.
std::string text_or_empty(const ConfigValue& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || !found->is_string())
        return {};
    return found->get<std::string>();
}

}  // namespace

std::filesystem::path default_sync_folder() {
    return home_folder() / "Documents" / "Orvela";
}

std::string ConfigManager::format_local_time(std::chrono::system_clock::time_point time) {
    const std::tm local = local_tm(time);
    // Flooring keeps this within 0..999999: a time 0.25 s before 1970 floors to -1 s and leaves
    // 750000.
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                  time - std::chrono::floor<std::chrono::seconds>(time))
                                  .count();
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::string result = text;
    // A whole second gets no fraction, as in 2025-03-04T09:05:07; 1500 microseconds more append
    // .001500. No UTC offset is written, so the text only has meaning as local time.
    if (microseconds != 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(microseconds));
        result += text;
    }
    return result;
}

ConfigManager::ConfigManager(std::optional<std::filesystem::path> config_file,
                             std::shared_ptr<CredentialStore> credentials,
                             std::shared_ptr<const Clock> clock)
    : _config_file(config_file ? *config_file
                               : home_folder() / CONFIG_FOLDER_NAME / CONFIG_FILE_NAME),
      _credentials(credentials ? std::move(credentials)
                               : std::make_shared<FallbackCredentialStore>(nullptr)),
      _clock(clock ? std::move(clock) : system_clock()) {
    // A bare file name has an empty parent path; "." gives the folder call a usable one.
    _config_dir =
        _config_file.has_parent_path() ? _config_file.parent_path() : std::filesystem::path(".");
    // Must come before _load, which may already save when it finds a password in the file.
    create_private_folders(_config_dir);
    _load();
}

// A save writes these values out along with everything else, so default_year and pdf_filename keep
// the year of the first save from then on. The library reads the braces as an object only while
// each element is a pair that starts with a string; one element of another shape would make the
// whole value an array.
ConfigValue ConfigManager::_defaults() const {
    const int year = local_year(*_clock);
    return ConfigValue{
        {"calendars", ConfigValue::array()},
        {"calendar_urls", ConfigValue::array()},
        {"default_year", year},
        {"start_hour", 8},
        {"end_hour", 18},
        {"timezone", nullptr},
        {"sync_enabled", true},
        {"last_sync", nullptr},
        {"remarkable_ip", REMARKABLE_USB_ADDRESS},
        {"sync_folder", default_sync_folder().string()},
        {"preserve_notes", true},
        {"pdf_filename", std::to_string(year) + " Daily Planner"},
        {"auto_sync_on_connect", true},
        {"week_starts_sunday", false},
        {"use_24hr_clock", false},
        {"show_sync_success_message", false},
        {"full_width_events", false},
        {"window_geometry", {{"width", 900}, {"height", 825}}},
        {"dark_mode", false},
    };
}

void ConfigManager::_load() {
    _config = _defaults();
    // An unreadable, invalid or non-object file gives the defaults; it stays as it is until a
    // save moves it aside.
    StoredSettings stored = read_stored_settings(_config_file);
    if (stored.state == StoredSettings::State::read)
        overlay(_config, std::move(stored.object));
    _take_password_from_file();
}

// The password is stored first and erased from the file second, so a failure in between leaves a
// copy. A null or empty one is just erased.
void ConfigManager::_take_password_from_file() {
    const auto password = _config.find(SSH_PASSWORD_KEY);
    if (password == _config.end())
        return;
    if (!is_empty_password(*password) && !_move_password_to_store(*password)) {
        // Removing it now would lose it for good: it stays where the user put it.
        diagnostic("The SSH password stays in the clear in the settings file " +
                   _config_file.string() + " until a credential store can be used.");
        return;
    }
    _config.erase(SSH_PASSWORD_KEY);
    // Marking the erased key matters: the save rereads the file and would otherwise bring the
    // password back from there.
    _changed.insert(std::string(SSH_PASSWORD_KEY));
    _save_locked();
}

bool ConfigManager::_move_password_to_store(const ConfigValue& value) {
    if (!_credentials->persistent())
        return false;
    try {
        _set_password(value);
    } catch (const CredentialStoreError&) {
        return false;
    }
    // Asked again after the write, so that the caller erases the file's copy only if the store
    // still reports itself persistent.
    return _credentials->persistent();
}

std::optional<ConfigValue> ConfigManager::get(std::string_view key) const {
    // Comes before the lock because _get_password locks _mutex itself.
    if (key == SSH_PASSWORD_KEY)
        return _get_password();
    std::lock_guard lock(_mutex);
    const auto found = _config.find(key);
    if (found == _config.end())
        return std::nullopt;
    return *found;
}

ConfigValue ConfigManager::get(std::string_view key, const ConfigValue& default_value) const {
    std::optional<ConfigValue> value = get(key);
    // The default applies only to a missing key. A key stored as null, such as the initial
    // timezone, gives null.
    return value ? std::move(*value) : default_value;
}

void ConfigManager::set(std::string_view key, ConfigValue value) {
    if (key == SSH_PASSWORD_KEY) {
        // Runs before the lock is taken; if the store throws, a copy in the file is left
        // untouched.
        _set_password(value);
        // A password written into the file by hand goes once it is forgotten or kept safely.
        std::lock_guard lock(_mutex);
        if (_config.contains(key) && (is_empty_password(value) || _credentials->persistent())) {
            _config.erase(key);
            _changed.insert(std::string(key));
            _save_locked();
        }
        return;
    }
    std::lock_guard lock(_mutex);
    _config[std::string(key)] = std::move(value);
    // If the save throws, the new value and this mark both remain, and the next successful save
    // writes them.
    _changed.insert(std::string(key));
    _save_locked();
}

// Writes the file once for all pairs, and not at all for an empty list. When a key occurs twice,
// the later value wins.
void ConfigManager::set_many(std::vector<std::pair<std::string, ConfigValue>> values) {
    std::lock_guard lock(_mutex);
    bool any = false;
    for (auto& [key, value] : values) {
        if (key == SSH_PASSWORD_KEY) {
            throw std::invalid_argument("set_many does not store the SSH password; use set");
        }
        _config[key] = std::move(value);
        _changed.insert(key);
        any = true;
    }
    if (any)
        _save_locked();
}

// Rewrites the file even when nothing has changed here, and so also picks up what other processes
// have stored.
void ConfigManager::save_config() {
    std::lock_guard lock(_mutex);
    _save_locked();
}

// If this process changed start_hour while another one saved dark_mode, the file ends up with
// both. If both changed the same key, the later save wins. An exception before the write finishes
// leaves _config and _changed as they were.
void ConfigManager::_save_locked() {
    // Another process may have saved since this one loaded: under the lock, start again from
    // the file as it is now and put this store's own changes onto it.
    const std::filesystem::path file = resolve_write_target(_config_file);
    // A separate file carries the lock because _keep_broken_file may rename the settings file
    // meanwhile. It is held until the function returns, so reading, merging and writing form one
    // step for processes that use the same lock.
    const SettingsFileLock lock(std::filesystem::path(file.string() + ".lock"));
    StoredSettings stored = read_stored_settings(file);
    if (stored.state == StoredSettings::State::unreadable) {
        throw std::runtime_error("Cannot read the settings file " + file.string() + " (" +
                                 stored.problem + "); it is left as it is and nothing was saved.");
    }
    ConfigValue merged = _defaults();
    if (stored.state == StoredSettings::State::broken) {
        // Throws when the old file cannot be kept, so the write below is never reached and nothing
        // is lost.
        _keep_broken_file(file);
    } else if (stored.state == StoredSettings::State::read) {
        overlay(merged, std::move(stored.object));
    }
    for (const std::string& key : _changed) {
        const auto own = _config.find(key);
        if (own != _config.end()) {
            merged[key] = *own;
        } else {
            // A recorded key that _config lacks was removed on purpose, as the password is, so the
            // copy just read from the file must go too.
            merged.erase(key);
        }
    }
    // Fills names in the merged list instead of marking "calendars" as changed, which would
    // overwrite a calendar list another process has saved.
    if (_fill_calendar_names)
        fill_missing_calendar_names(merged);
    write_file_atomically(file, format_config_json(merged), NewFileAccess::owner_only);
    // Only after the write has succeeded. Iterators into the old _config are invalid from here on.
    _config = std::move(merged);
    _changed.clear();
    _fill_calendar_names = false;
}

void ConfigManager::_keep_broken_file(const std::filesystem::path& file) const {
    const std::tm local = local_tm(_clock->now());
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path kept = file.string() + ".broken-" + stamp;
    // Tries the plain stamp, then -2 to -100, for files kept within the same second.
    // symlink_status does not follow links, so even a dangling link counts as a taken name and is
    // not replaced by the rename.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(kept)); ++n) {
        if (n > 100)
            throw std::runtime_error("Cannot keep the unreadable settings file " + file.string());
        kept = file.string() + ".broken-" + stamp + "-" + std::to_string(n);
    }
    std::error_code error;
    std::filesystem::rename(file, kept, error);
    if (error) {
        throw std::runtime_error("Cannot keep the unreadable settings file " + file.string() +
                                 " as " + kept.string() + ": " + error.message());
    }
    diagnostic("The settings file " + file.string() + " could not be read; it is kept as " +
               kept.string() + " and a new one is written.");
}

void ConfigManager::update_last_sync() {
    std::lock_guard lock(_mutex);
    _config["last_sync"] = format_local_time(_clock->now());
    _changed.insert("last_sync");
    _save_locked();
}

std::optional<ConfigValue> ConfigManager::_get_password() const {
    // The store's password takes precedence over one in the file.
    std::optional<std::string> secret = _credentials->read(std::string(SSH_PASSWORD_KEY));
    if (secret)
        return ConfigValue(std::move(*secret));
    // One still in the file because no credential store could take it.
    std::lock_guard lock(_mutex);
    const auto in_file = _config.find(SSH_PASSWORD_KEY);
    if (in_file == _config.end() || is_empty_password(*in_file))
        return std::nullopt;
    // An unquoted 1234 comes back as the text "1234", the same form _set_password would store.
    return in_file->is_string() ? *in_file : ConfigValue(in_file->dump());
}

// Null and empty text both remove the stored password. Works without _mutex, so set can call it
// before locking.
void ConfigManager::_set_password(const ConfigValue& value) {
    const std::string account(SSH_PASSWORD_KEY);
    if (value.is_null()) {
        _credentials->remove(account);
        return;
    }
    const std::string secret = value.is_string() ? value.get<std::string>() : value.dump();
    if (secret.empty()) {
        _credentials->remove(account);
    } else {
        _credentials->write(account, secret);
    }
}

// Not const, because reading may convert the older calendar_urls list and save it. A "calendars"
// value that is not a list counts as empty here.
std::vector<CalendarEntry> ConfigManager::get_calendars() {
    std::lock_guard lock(_mutex);
    auto calendars = _config.find("calendars");
    const bool empty = calendars == _config.end() || !calendars->is_array() || calendars->empty();
    if (empty) {
        const auto urls = _config.find("calendar_urls");
        if (urls != _config.end() && urls->is_array() && !urls->empty()) {
            ConfigValue migrated = ConfigValue::array();
            for (const ConfigValue& url : *urls) {
                migrated.push_back(
                    {{"url", url}, {"color", MIGRATED_CALENDAR_COLOR}, {"name", ""}});
            }
            _config["calendars"] = std::move(migrated);
            _changed.insert("calendars");
            // Saved at once, so later calls find a filled list and skip the conversion.
            // calendar_urls itself stays in place.
            _save_locked();
            // Looked up again because the save has replaced _config.
            calendars = _config.find("calendars");
        }
    }

    std::vector<CalendarEntry> entries;
    if (calendars == _config.end() || !calendars->is_array())
        return entries;
    for (ConfigValue& entry : *calendars) {
        if (!entry.is_object())
            continue;
        if (!entry.contains("name")) {
            entry["name"] = "";
            // Reading alone does not save: the name is added in memory, and this flag has the next
            // save write it.
            _fill_calendar_names = true;
        }
        entries.push_back(CalendarEntry{text_or_empty(entry, "url"), text_or_empty(entry, "color"),
                                        text_or_empty(entry, "name")});
    }
    return entries;
}

std::vector<std::string> ConfigManager::get_calendar_urls() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> urls;
    const auto calendars = _config.find("calendars");
    if (calendars != _config.end() && calendars->is_array() && !calendars->empty()) {
        // An entry without a url still gives "", so positions match those of get_calendars, which
        // skips non-objects as well.
        for (const ConfigValue& entry : *calendars) {
            if (entry.is_object())
                urls.push_back(text_or_empty(entry, "url"));
        }
        return urls;
    }
    // Reads the older list without converting it, as this method is const.
    const auto older = _config.find("calendar_urls");
    if (older == _config.end() || !older->is_array())
        return urls;
    for (const ConfigValue& url : *older) {
        if (url.is_string())
            urls.push_back(url.get<std::string>());
    }
    return urls;
}

std::string ConfigManager::_pdf_filename_locked() const {
    const auto stored = _config.find("pdf_filename");
    std::string name = stored != _config.end() && stored->is_string()
                           ? stored->get<std::string>()
                           : std::to_string(local_year(*_clock)) + " Daily Planner";
    // Checked on each use, since set accepts any value and the file can be edited by hand. The
    // check sees the name before the extension is added.
    if (const std::optional<std::string> problem = planner_file_name_problem(name)) {
        throw std::runtime_error("The stored pdf_filename cannot be used: " + *problem + ".");
    }
    // The comparison is case-sensitive: "Plan.PDF" becomes "Plan.PDF.pdf".
    if (!name.ends_with(".pdf"))
        name += ".pdf";
    return name;
}

// The year has no effect; the name comes from the settings.
std::string ConfigManager::get_pdf_filename([[maybe_unused]] int year) const {
    std::lock_guard lock(_mutex);
    return _pdf_filename_locked();
}

std::filesystem::path ConfigManager::get_pdf_path([[maybe_unused]] int year) const {
    // One lock covers folder and name, so both come from the same state. get_pdf_filename would
    // lock _mutex a second time, hence the _locked variant below.
    std::lock_guard lock(_mutex);
    const auto stored = _config.find("sync_folder");
    const std::filesystem::path folder = stored != _config.end() && stored->is_string()
                                             ? std::filesystem::path(stored->get<std::string>())
                                             : default_sync_folder();
    return folder / _pdf_filename_locked();
}

}  // namespace orvela
