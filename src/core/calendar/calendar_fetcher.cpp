#include "core/calendar/calendar_fetcher.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/calendar/event_json.h"
#include "core/calendar/event_json_writer.h"
#include "core/calendar/feed_reader.h"
#include "core/calendar/http_client.h"
#include "core/calendar/ical.h"
#include "core/utils/atomic_file.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

constexpr std::string_view WEBCAL = "webcal://";
constexpr std::string_view FILE_SCHEME = "file://";

// A failure description fit to be shown as it is: short, and plain ASCII at its start.
bool is_plain_description(std::string_view text) {
    if (text.size() > 200)
        return false;
    for (const char c : text.substr(0, 100)) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r' || c == '\t')
            continue;
        if (code < 32 || code > 127)
            return false;
    }
    return true;
}

std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open " + path.string() + ": " + std::strerror(errno));
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > MAX_CALENDAR_BYTES) {
        throw std::runtime_error("The calendar is larger than the limit of " +
                                 std::to_string(MAX_CALENDAR_BYTES / (1024 * 1024)) + " MB");
    }
    // Read straight into a text of the file's size; whatever the file gained since is added.
    std::string data(error ? 0 : static_cast<size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    if (in && in.peek() != std::char_traits<char>::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        data += std::move(rest).str();
    }
    if (in.bad())
        throw std::runtime_error("Cannot read " + path.string());
    return data;
}

}  // namespace

std::filesystem::path default_cache_folder() {
    const char* home = std::getenv("HOME");
#ifdef _WIN32
    if (!home || !*home)
        home = std::getenv("USERPROFILE");
#endif
    const std::filesystem::path base =
        home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    return base / ".cache" / "orvela";
}

std::filesystem::path path_from_file_url(std::string_view url) {
    std::string_view rest = url.substr(std::min(url.size(), FILE_SCHEME.size()));
    int length = 0;
    std::unique_ptr<char, decltype(&curl_free)> decoded(
        curl_easy_unescape(nullptr, rest.data(), static_cast<int>(rest.size()), &length),
        curl_free);
    if (!decoded)
        throw std::runtime_error("Cannot decode the file address " + std::string(url));
    std::string path(decoded.get(), static_cast<size_t>(length));
    if (path.find('\0') != std::string::npos) {
        throw std::runtime_error("The file address holds a NUL character");
    }
#ifdef _WIN32
    // "/C:/Users/..." is the URL form of "C:/Users/...".
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
        path[2] == ':') {
        path.erase(0, 1);
    }
#endif
    return std::filesystem::u8path(path);
}

CalendarFetcher::CalendarFetcher(std::optional<std::filesystem::path> cache_folder,
                                 std::shared_ptr<const Clock> clock)
    : _cache_folder(cache_folder ? std::move(*cache_folder) : default_cache_folder()),
      _clock(clock ? std::move(clock) : system_clock()) {
    // New cache folders are for the owner only: cached feeds may be private. An unwritable
    // folder shows as "Error saving to cache" later.
    try {
        create_private_folders(_cache_folder);
    } catch (const std::filesystem::filesystem_error&) {
    }
}

int CalendarFetcher::_current_year() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(_clock->now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

std::string CalendarFetcher::_get_cache_key(const std::string& url) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(url.data(), url.size(), digest, &length, EVP_md5(), nullptr)) {
        throw std::runtime_error("MD5 digest failed");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string key;
    for (unsigned int i = 0; i < length; ++i) {
        key += HEX[digest[i] >> 4];
        key += HEX[digest[i] & 0xF];
    }
    return key;
}

std::optional<EventList> CalendarFetcher::_load_from_cache(const std::string& key) const {
    // Anything unreadable (missing, stale, half written, not JSON, not a file) is absent.
    try {
        const auto path = _cache_folder / (key + ".json");
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return std::nullopt;
        const auto modified = std::filesystem::last_write_time(path, error);
        if (error)
            return std::nullopt;
        const auto modified_at = std::chrono::file_clock::to_sys(modified);
        if (_clock->now() - modified_at >= CACHE_LIFETIME)
            return std::nullopt;
        const auto json = nlohmann::ordered_json::parse(read_whole_file(path), nullptr, false);
        if (json.is_discarded() || !json.is_array())
            return std::nullopt;
        EventList events;
        for (const auto& item : json) {
            if (EventPtr event = _json_decoder(item))
                events.push_back(std::move(event));
        }
        return events;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void CalendarFetcher::_save_to_cache(const std::string& key, const EventList& events) const {
    try {
        write_file_atomically(
            _cache_folder / (key + ".json"),
            [&](const WriteChunk& write) { write_events_ascii_json(events, write); },
            Flush::skip_for_cache);
    } catch (const std::exception& error) {
        diagnostic(std::string("Error saving to cache: ") + error.what());
    }
}

nlohmann::ordered_json CalendarFetcher::_json_encoder(const Event& event) {
    return event_to_json(event);
}

EventPtr CalendarFetcher::_json_decoder(const nlohmann::ordered_json& value) {
    return event_from_json(value, StartEndForm::text);
}

std::optional<FeedRecord> CalendarFetcher::_parse_event(icalcomponent* event,
                                                        const FeedContext& context) {
    return parse_single_event(event, context);
}

std::vector<FeedRecord> CalendarFetcher::_parse_recurring_event(icalcomponent* master,
                                                                const FeedContext& context) {
    return parse_recurring_event(master, context);
}

std::vector<FeedRecord> CalendarFetcher::_apply_recurrence_exceptions(
    std::vector<FeedRecord> records, const std::vector<icalcomponent*>& replacements,
    const std::map<std::string, MasterInfo, std::less<>>& masters, const FeedContext& context) {
    return apply_recurrence_exceptions(std::move(records), replacements, masters, context);
}

std::vector<Date> CalendarFetcher::_get_event_dates(const Event& event) {
    return get_event_dates(event);
}

std::string CalendarFetcher::_read_source(const std::string& url) const {
    if (url.rfind(FILE_SCHEME, 0) == 0)
        return read_whole_file(path_from_file_url(url));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(_clock->now().time_since_epoch()).count();
    HttpGetRequest request;
    request.url =
        url + (url.find('?') != std::string::npos ? "&_cb=" : "?_cb=") + std::to_string(seconds);
    request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
    request.timeout = _http_timeout;
    request.max_body_bytes = MAX_CALENDAR_BYTES;
    HttpResponse response = http_get(request);
    if (response.status >= 400) {
        std::string message = "HTTP Error " + std::to_string(response.status);
        if (!response.reason.empty())
            message += ": " + response.reason;
        throw std::runtime_error(message);
    }
    return std::move(response.body);
}

EventList CalendarFetcher::fetch_calendar(const std::string& address,
                                          const std::string& timezone_name, std::optional<int> year,
                                          std::optional<std::string> source_url) const {
    const std::string url =
        address.rfind(WEBCAL, 0) == 0 ? "https://" + address.substr(WEBCAL.size()) : address;
    const int planner_year = year.value_or(_current_year());
    const std::string source = source_url.value_or(url);
    const std::string key = _get_cache_key(url);
    const std::optional<EventList> cached = _load_from_cache(key);

    auto fall_back = [&]() -> EventList {
        if (!cached || cached->empty())
            return {};
        diagnostic("Using cached data for " + url);
        for (const EventPtr& event : *cached) {
            if (!event->has("source_url"))
                event->set("source_url", source);
        }
        return *cached;
    };

    try {
        const std::string data = _read_source(url);
        EventList events = read_calendar_data(data, timezone_name, planner_year, source);
        _save_to_cache(key, events);
        return events;
    } catch (const NotACalendarError& error) {
        diagnostic(std::string("Error: ") + error.what());
    } catch (const std::exception& error) {
        const std::string description = error.what();
        if (is_plain_description(description)) {
            diagnostic("Error fetching calendar from " + url + ": " + description);
        } else {
            diagnostic("Error parsing calendar from " + url +
                       ": Invalid or corrupted ICS file format");
        }
    }
    return fall_back();
}

DayMap CalendarFetcher::fetch_multiple_calendars(const std::vector<std::string>& sources,
                                                 const std::string& timezone_name,
                                                 std::optional<int> year) const {
    const int planner_year = year.value_or(_current_year());
    std::vector<SourceEvents> loaded;
    loaded.reserve(sources.size());
    for (const std::string& source : sources) {
        loaded.push_back({source, fetch_calendar(source, timezone_name, planner_year, source)});
    }
    return build_day_map(loaded);
}

}  // namespace orvela
