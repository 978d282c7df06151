// Loads calendar sources (http, https, webcal feeds and file:// files), turns them into Event
// records of one year, and keeps a cache file per source that stands in for a source that
// fails within an hour of its last good load.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/calendar/day_map.h"
#include "core/calendar/event.h"
#include "core/calendar/event_parser.h"
#include "core/calendar/recurrence.h"
#include "core/calendar/time_zone.h"
#include "core/utils/clock.h"

namespace orvela {

inline constexpr std::chrono::seconds HTTP_TIMEOUT{30};
inline constexpr std::chrono::minutes CACHE_LIFETIME{60};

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

    // Every source in order, grouped into the day map.
    DayMap fetch_multiple_calendars(
        const std::vector<std::string>& sources,
        const std::string& timezone_name = std::string(DEFAULT_TIME_ZONE),
        std::optional<int> year = std::nullopt) const;

    const std::filesystem::path& cache_folder() const { return _cache_folder; }
    // Time-out of each HTTP request (30 s).
    void set_http_timeout(std::chrono::milliseconds timeout) { _http_timeout = timeout; }

    // Cache operations.
    static std::string _get_cache_key(const std::string& url);
    std::optional<EventList> _load_from_cache(const std::string& key) const;
    void _save_to_cache(const std::string& key, const EventList& events) const;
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
    std::string _read_source(const std::string& url) const;
    int _current_year() const;

    std::filesystem::path _cache_folder;
    std::shared_ptr<const Clock> _clock;
    std::chrono::milliseconds _http_timeout = HTTP_TIMEOUT;
};

// The path of a file:// address: the rest after "file://", percent-decoded.
std::filesystem::path path_from_file_url(std::string_view url);

}  // namespace orvela
