#include "core/config/config_manager.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/config/fallback_credential_store.h"
#include "core/utils/atomic_file.h"
#include "core/utils/home_folder.h"

namespace orvela {

namespace {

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

// The whole file, or nothing when it is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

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
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                  time - std::chrono::floor<std::chrono::seconds>(time))
                                  .count();
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::string result = text;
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
    _config_dir =
        _config_file.has_parent_path() ? _config_file.parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(_config_dir);
    _load();
}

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
    const std::optional<std::string> text = read_whole_file(_config_file);
    if (!text)
        return;
    ConfigValue stored = ConfigValue::parse(*text, nullptr, false);
    // Unreadable, invalid and non-object files all give the defaults; the file stays as it is
    // until the next save.
    if (!stored.is_object())
        return;
    for (auto& [key, value] : stored.items()) {
        _config[key] = std::move(value);
    }

    // A password left in the file by an earlier version moves to the credential store.
    const auto password = _config.find(SSH_PASSWORD_KEY);
    if (password == _config.end())
        return;
    const ConfigValue value = std::move(*password);
    _config.erase(password);
    if (!(value.is_null() || (value.is_string() && value.get<std::string>().empty()))) {
        _set_password(value);
    }
    _save_locked();
}

std::optional<ConfigValue> ConfigManager::get(std::string_view key) const {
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
    return value ? std::move(*value) : default_value;
}

void ConfigManager::set(std::string_view key, ConfigValue value) {
    if (key == SSH_PASSWORD_KEY) {
        _set_password(value);
        return;
    }
    std::lock_guard lock(_mutex);
    _config[std::string(key)] = std::move(value);
    _save_locked();
}

void ConfigManager::save_config() {
    std::lock_guard lock(_mutex);
    _save_locked();
}

void ConfigManager::_save_locked() {
    write_file_atomically(_config_file, format_config_json(_config));
}

void ConfigManager::update_last_sync() {
    std::lock_guard lock(_mutex);
    _config["last_sync"] = format_local_time(_clock->now());
    _save_locked();
}

std::optional<ConfigValue> ConfigManager::_get_password() const {
    std::optional<std::string> secret = _credentials->read(std::string(SSH_PASSWORD_KEY));
    if (!secret)
        return std::nullopt;
    return ConfigValue(std::move(*secret));
}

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
            _save_locked();
            calendars = _config.find("calendars");
        }
    }

    std::vector<CalendarEntry> entries;
    if (calendars == _config.end() || !calendars->is_array())
        return entries;
    for (ConfigValue& entry : *calendars) {
        if (!entry.is_object())
            continue;
        if (!entry.contains("name"))
            entry["name"] = "";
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
        for (const ConfigValue& entry : *calendars) {
            if (entry.is_object())
                urls.push_back(text_or_empty(entry, "url"));
        }
        return urls;
    }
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
    if (!name.ends_with(".pdf"))
        name += ".pdf";
    return name;
}

std::string ConfigManager::get_pdf_filename([[maybe_unused]] int year) const {
    std::lock_guard lock(_mutex);
    return _pdf_filename_locked();
}

std::filesystem::path ConfigManager::get_pdf_path([[maybe_unused]] int year) const {
    std::lock_guard lock(_mutex);
    const auto stored = _config.find("sync_folder");
    const std::filesystem::path folder = stored != _config.end() && stored->is_string()
                                             ? std::filesystem::path(stored->get<std::string>())
                                             : default_sync_folder();
    return folder / _pdf_filename_locked();
}

}  // namespace orvela
