#include "core/calendar/calendar_fetcher.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/calendar/event_json.h"
#include "core/calendar/event_json_writer.h"
#include "core/calendar/feed_reader.h"
#include "core/calendar/http_client.h"
#include "core/calendar/ical.h"
#include "core/calendar/local_file.h"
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

std::string rewrite_webcal(const std::string& address) {
    return address.rfind(WEBCAL, 0) == 0 ? "https://" + address.substr(WEBCAL.size()) : address;
}

// The cache file's text around its records: what the list was made for, then the records.
std::string cache_file_head(const CacheStamp& stamp) {
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    head["year"] = stamp.year;
    head["time_zone"] = stamp.time_zone;
    std::string text = dump_ascii_json(head);
    // "{\n  ...\n}" becomes "{\n  ...,\n  \"events\": " for the records to follow.
    text.pop_back();
    text.pop_back();
    return text + ",\n  \"events\": ";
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
      _clock(clock ? std::move(clock) : system_clock()),
      _max_feed_bytes(MAX_CALENDAR_BYTES) {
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

std::optional<EventList> CalendarFetcher::_load_from_cache(
    const std::string& key, const CacheStamp& stamp,
    std::optional<std::chrono::system_clock::time_point> as_of) const {
    // Anything unreadable (missing, stale, half written, not JSON, not a file) is absent, and
    // so is a list made for another year or zone (or by a version that did not say).
    try {
        const auto path = _cache_folder / (key + ".json");
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return std::nullopt;
        const auto modified = std::filesystem::last_write_time(path, error);
        if (error)
            return std::nullopt;
        const auto modified_at = std::chrono::file_clock::to_sys(modified);
        if (as_of.value_or(_clock->now()) - modified_at >= CACHE_LIFETIME)
            return std::nullopt;
        const auto json = nlohmann::ordered_json::parse(
            read_local_calendar_file(path, std::numeric_limits<size_t>::max()), nullptr, false);
        if (json.is_discarded() || !json.is_object())
            return std::nullopt;
        const auto year = json.find("year");
        const auto zone = json.find("time_zone");
        const auto records = json.find("events");
        if (year == json.end() || *year != stamp.year || zone == json.end() ||
            *zone != stamp.time_zone || records == json.end() || !records->is_array()) {
            return std::nullopt;
        }
        EventList events;
        events.reserve(records->size());
        for (const auto& item : *records) {
            if (EventPtr event = _json_decoder(item))
                events.push_back(std::move(event));
        }
        return events;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

// A source's records as its cache file. Runs beside the fetch: a failure is reported, not thrown.
void write_cache_file(const std::filesystem::path& folder, const std::string& key,
                      const CacheStamp& stamp, const EventList& events) {
    try {
        write_file_atomically(
            folder / (key + ".json"),
            [&](const WriteChunk& write) {
                write(cache_file_head(stamp));
                write_events_ascii_json(events, write, 1);
                write("\n}");
            },
            Flush::skip_for_cache);
    } catch (const std::exception& error) {
        diagnostic(std::string("Error saving to cache: ") + error.what());
    }
}

}  // namespace

nlohmann::ordered_json CalendarFetcher::_json_encoder(const Event& event) {
    return event_to_json(event);
}

EventPtr CalendarFetcher::_json_decoder(const nlohmann::ordered_json& value) {
    // `start` and `end` come back as the dates and date-times they were, so that a planner
    // made from the cache equals the one made from the feed (overnight events included).
    return event_from_json(value, StartEndForm::typed);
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

CalendarFetcher::SourceLoad CalendarFetcher::_begin_load(const std::string& address,
                                                         const std::string& timezone_name,
                                                         int year) const {
    SourceLoad load;
    load.url = rewrite_webcal(address);
    load.key = _get_cache_key(load.url);
    load.stamp = {year, timezone_name};
    // Freshness counts from the start of the load. The cache itself is read only if the
    // source fails: a large cache costs as much to read as the feed.
    load.began = _clock->now();
    return load;
}

void CalendarFetcher::_read_source(SourceLoad& load, std::chrono::milliseconds timeout) const {
    try {
        if (load.url.rfind(FILE_SCHEME, 0) == 0) {
            load.data = read_local_calendar_file(path_from_file_url(load.url), _max_feed_bytes);
            return;
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(_clock->now().time_since_epoch())
                .count();
        HttpGetRequest request;
        request.url = load.url + (load.url.find('?') != std::string::npos ? "&_cb=" : "?_cb=") +
                      std::to_string(seconds);
        request.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
        request.timeout = timeout;
        request.max_body_bytes = _max_feed_bytes;
        HttpResponse response = http_get(request);
        if (response.status >= 400) {
            std::string message = "HTTP Error " + std::to_string(response.status);
            if (!response.reason.empty())
                message += ": " + response.reason;
            throw std::runtime_error(message);
        }
        load.data = std::move(response.body);
    } catch (...) {
        load.error = std::current_exception();
    }
}

EventList CalendarFetcher::_finish_load(SourceLoad& load, const std::string& timezone_name,
                                        const std::string& source, SourceImport& report,
                                        BackgroundWrites& cache_writes) const {
    const std::string& url = load.url;
    report.source = source;
    try {
        if (load.error)
            std::rethrow_exception(load.error);
        FeedCounts counts;
        EventList events =
            read_calendar_data(load.data, timezone_name, load.stamp.year, source, &counts);
        load.data = std::string();  // the text is not needed any more; a feed can be large
        // The records are only read from here on, so the cache is written beside the rest.
        cache_writes.add([folder = _cache_folder, key = load.key, stamp = load.stamp, events] {
            write_cache_file(folder, key, stamp, events);
        });
        report.outcome = SourceOutcome::loaded;
        report.records = events.size();
        report.feed = std::move(counts);
        return events;
    } catch (const NotACalendarError& error) {
        diagnostic(std::string("Error: ") + error.what());
        report.error = error.what();
    } catch (const std::exception& error) {
        const std::string description = error.what();
        if (is_plain_description(description)) {
            diagnostic("Error fetching calendar from " + url + ": " + description);
            report.error = description;
        } else {
            diagnostic("Error parsing calendar from " + url +
                       ": Invalid or corrupted ICS file format");
            report.error = "Invalid or corrupted ICS file format";
        }
    }
    // A fresh cache made for this source, year and zone stands in, even an empty one: the
    // source was read as empty within the hour.
    std::optional<EventList> cached = _load_from_cache(load.key, load.stamp, load.began);
    if (!cached) {
        report.outcome = SourceOutcome::failed;
        return {};
    }
    report.outcome = SourceOutcome::from_cache;
    report.records = cached->size();
    if (cached->empty())
        return {};
    diagnostic("Using cached data for " + url);
    for (const EventPtr& event : *cached) {
        if (!event->has("source_url"))
            event->set("source_url", source);
    }
    return std::move(*cached);
}

EventList CalendarFetcher::fetch_calendar(const std::string& address,
                                          const std::string& timezone_name, std::optional<int> year,
                                          std::optional<std::string> source_url) const {
    SourceLoad load = _begin_load(address, timezone_name, year.value_or(_current_year()));
    _read_source(load, _http_timeout);
    SourceImport report;
    BackgroundWrites cache_writes;  // finished before the events are returned
    return _finish_load(load, timezone_name, source_url.value_or(load.url), report, cache_writes);
}

CalendarFetchResult CalendarFetcher::fetch_calendars(
    const std::vector<std::string>& sources, const std::string& timezone_name,
    std::optional<int> year, const std::function<void(size_t, size_t)>& on_source_read) const {
    const int planner_year = year.value_or(_current_year());
    std::vector<SourceLoad> loads;
    loads.reserve(sources.size());
    for (const std::string& source : sources)
        loads.push_back(_begin_load(source, timezone_name, planner_year));

    // The data of all sources arrives at the same time, within one time-out for them all: a
    // request gets what is left of it, and a feed not started when it has run out fails.
    // Local files are read whatever the time: they are bounded by their size, not the network.
    // A request is not started with less than a tenth of the time-out (at most a second)
    // left: it could not finish, and one that timed out just before the deadline must not
    // start another.
    const auto deadline = std::chrono::steady_clock::now() + _http_timeout;
    const auto least_for_a_request =
        std::min<std::chrono::milliseconds>(_http_timeout / 10, std::chrono::seconds(1));
    std::atomic<size_t> next{0};
    std::mutex read_mutex;
    size_t read_count = 0;
    const auto tell_read = [&] {
        if (!on_source_read)
            return;
        const std::lock_guard lock(read_mutex);
        try {
            on_source_read(++read_count, loads.size());
        } catch (...) {  // a helper thread never throws; the count is only for show
        }
    };
    auto read_next_sources = [&] {
        for (size_t i = next++; i < loads.size(); i = next++) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left >= least_for_a_request || loads[i].url.rfind(FILE_SCHEME, 0) == 0) {
                _read_source(loads[i], std::max(left, std::chrono::milliseconds(1)));
                tell_read();
                continue;
            }
            try {
                throw std::runtime_error(
                    "Timed out: the calendars were not all loaded within " +
                    std::to_string(std::chrono::ceil<std::chrono::seconds>(_http_timeout).count()) +
                    " s");
            } catch (...) {  // also an allocation failure: a helper thread never throws
                loads[i].error = std::current_exception();
            }
            tell_read();
        }
    };
    {
        std::vector<std::jthread> helpers;
        const size_t helper_count =
            std::min(loads.size(), MAX_PARALLEL_LOADS) - (loads.empty() ? 0 : 1);
        for (size_t i = 0; i < helper_count; ++i) {
            try {
                helpers.emplace_back(read_next_sources);
            } catch (const std::system_error&) {
                break;  // no more threads: the ones running take the rest
            }
        }
        read_next_sources();
    }  // the helpers are joined here

    // Parsed one after another in the order of the sources, so that their lines come in
    // that order too.
    CalendarFetchResult result;
    result.source_count = sources.size();
    result.cache_writes = std::make_shared<BackgroundWrites>();
    std::vector<SourceEvents> loaded;
    loaded.reserve(sources.size());
    result.report.sources.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        SourceImport& report = result.report.sources[i];
        loaded.push_back({sources[i], _finish_load(loads[i], timezone_name, sources[i], report,
                                                   *result.cache_writes)});
        if (report.outcome == SourceOutcome::failed)
            result.failed_sources.push_back(sources[i]);
    }
    result.day_map = build_day_map(loaded);
    return result;
}

DayMap CalendarFetcher::fetch_multiple_calendars(const std::vector<std::string>& sources,
                                                 const std::string& timezone_name,
                                                 std::optional<int> year) const {
    return fetch_calendars(sources, timezone_name, year).day_map;
}

}  // namespace orvela
