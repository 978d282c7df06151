// Loads calendar sources (http, https, webcal feeds and file:// files), turns them into Event
// records of one year, and keeps a cache file per source that stands in for a source that
// fails within an hour of its last good load for the same year and time zone.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/calendar/calendar_fetch_result.h"
#include "core/calendar/day_map.h"
#include "core/calendar/event.h"
#include "core/calendar/event_parser.h"
#include "core/calendar/recurrence.h"
#include "core/calendar/time_zone.h"
#include "core/utils/clock.h"

namespace orvela {

// Time-out of one HTTP request, and of loading all sources together.
inline constexpr std::chrono::seconds HTTP_TIMEOUT{30};
inline constexpr std::chrono::minutes CACHE_LIFETIME{60};
// Sources loaded at the same time.
inline constexpr size_t MAX_PARALLEL_LOADS = 6;

// What a cache file was made for besides its source (which its name stands for; the address
// itself is not written, it may hold a token); it stands in only for a load of the same.
struct CacheStamp {
    int year = 0;
    std::string time_zone;
};

// ~/.cache/orvela
std::filesystem::path default_cache_folder();

class CalendarFetcher {
  public:
    // Creates the cache folder (default ~/.cache/orvela) with its parents.
    explicit CalendarFetcher(std::optional<std::filesystem::path> cache_folder = std::nullopt,
                             std::shared_ptr<const Clock> clock = nullptr);

    // The events of one source for one year. Never fails: a failure gives the fresh cached
    // list or an empty list, with diagnostic lines.
    EventList fetch_calendar(const std::string& url,
                             const std::string& timezone_name = std::string(DEFAULT_TIME_ZONE),
                             std::optional<int> year = std::nullopt,
                             std::optional<std::string> source_url = std::nullopt) const;

    // Every source, grouped into the day map, with the sources that failed and the import
    // report of each. The sources are
    // loaded at the same time (at most MAX_PARALLEL_LOADS at once) within one time-out for them
    // all; a load still running when it ends fails. Grouping keeps the order of `sources`.
    // Never fails because a source cannot be read. `on_source_read` is told, from the loading
    // threads but one call at a time, how many sources have been read (or have failed) of all.
    CalendarFetchResult fetch_calendars(
        const std::vector<std::string>& sources,
        const std::string& timezone_name = std::string(DEFAULT_TIME_ZONE),
        std::optional<int> year = std::nullopt,
        const std::function<void(size_t read, size_t total)>& on_source_read = {}) const;

    // The day map of fetch_calendars.
    DayMap fetch_multiple_calendars(
        const std::vector<std::string>& sources,
        const std::string& timezone_name = std::string(DEFAULT_TIME_ZONE),
        std::optional<int> year = std::nullopt) const;

    const std::filesystem::path& cache_folder() const { return _cache_folder; }
    // Time-out of each HTTP request and of one fetch_calendars (30 s).
    void set_http_timeout(std::chrono::milliseconds timeout) { _http_timeout = timeout; }
    // Largest feed read, counted in bytes received (MAX_CALENDAR_BYTES).
    void set_max_feed_bytes(size_t bytes) { _max_feed_bytes = bytes; }

    // Cache operations.
    static std::string _get_cache_key(const std::string& url);
    // Absent unless the file is fresh, readable, and made for `stamp`. Freshness is judged
    // at `as_of` (default: now).
    std::optional<EventList> _load_from_cache(
        const std::string& key, const CacheStamp& stamp,
        std::optional<std::chrono::system_clock::time_point> as_of = std::nullopt) const;
    static nlohmann::ordered_json _json_encoder(const Event& event);
    static EventPtr _json_decoder(const nlohmann::ordered_json& value);

    // Parsing steps of one feed.
    static std::optional<FeedRecord> _parse_event(icalcomponent* event, const FeedContext& context);
    static std::vector<FeedRecord> _parse_recurring_event(icalcomponent* master,
                                                          const FeedContext& context);
    static std::vector<FeedRecord> _apply_recurrence_exceptions(
        std::vector<FeedRecord> records, const std::vector<icalcomponent*>& replacements,
        const std::map<std::string, MasterInfo, std::less<>>& masters, const FeedContext& context);
    static std::vector<Date> _get_event_dates(const Event& event);

  private:
    // One source on its way through a load: what it is, when it began, and its data or the
    // error that kept the data from arriving.
    struct SourceLoad {
        std::string url;  // after the webcal:// rewrite
        std::string key;
        CacheStamp stamp;
        // The cache is read only when the source fails, but judged fresh as of this time.
        std::chrono::system_clock::time_point began;
        std::string data;
        std::exception_ptr error;
    };

    SourceLoad _begin_load(const std::string& address, const std::string& timezone_name,
                           int year) const;
    // Reads the source's bytes into `load`, or its error; never throws.
    void _read_source(SourceLoad& load, std::chrono::milliseconds timeout) const;
    // Parses the data and writes the cache, or falls back to the cache; `report` receives
    // what became of the source.
    EventList _finish_load(SourceLoad& load, const std::string& timezone_name,
                           const std::string& source, SourceImport& report,
                           BackgroundWrites& cache_writes) const;
    int _current_year() const;

    std::filesystem::path _cache_folder;
    std::shared_ptr<const Clock> _clock;
    std::chrono::milliseconds _http_timeout = HTTP_TIMEOUT;
    size_t _max_feed_bytes;
};

// The path of a file:// address: the rest after "file://", percent-decoded.
std::filesystem::path path_from_file_url(std::string_view url);

}  // namespace orvela
