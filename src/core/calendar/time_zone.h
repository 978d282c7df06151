// Time zones as calendar feeds name them: the chosen zone of the planner, zones of the IANA
// database, fixed offsets, and the feed's own VTIMEZONE definitions. Wall-clock times are
// counted as "local seconds" (seconds since 1970-01-01 00:00 of that wall clock).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/import_report.h"
#include "core/utils/date_time.h"
#include "core/utils/date_utils.h"

#include <libical/ical.h>

namespace date {
class time_zone;
}

namespace orvela {

class ZoneRule;

inline constexpr std::string_view DEFAULT_TIME_ZONE = "America/New_York";

// Wall-clock seconds since 1970-01-01 00:00 and back.
long long local_seconds_of(const Date& date, int hour, int minute, int second);
Date date_of_local_seconds(long long local_seconds);

class Zone {
  public:
    static Zone utc();
    static Zone fixed(int utc_offset_seconds);
    static Zone iana(const date::time_zone* zone);
    // Shares ownership of a zone built from a feed's VTIMEZONE.
    static Zone vtimezone(std::shared_ptr<icaltimezone> zone, std::string name);

    // The IANA zone of that name (links included), or nullopt.
    static std::optional<Zone> find_iana(std::string_view name);

    const std::string& name() const { return _name; }
    // A fixed offset from UTC (UTC itself included).
    bool is_fixed() const { return _kind == Kind::fixed; }
    // UTC offset in seconds at an instant.
    int offset_at(long long utc_seconds) const;
    // The instant of a wall-clock time. A time in a gap takes the offset before the gap; a
    // time that occurs twice is the earlier instant.
    long long to_utc(long long local_seconds) const;
    long long to_local(long long utc_seconds) const { return utc_seconds + offset_at(utc_seconds); }
    DateTime date_time_at(long long utc_seconds) const {
        return DateTime::from_epoch(utc_seconds, offset_at(utc_seconds));
    }

  private:
    enum class Kind { fixed, iana, vtimezone };
    Kind _kind = Kind::fixed;
    int _offset = 0;
    const date::time_zone* _iana = nullptr;
    // The rule that continues an IANA zone with daylight-saving time after the last change
    // its zone file lists; null for zones without one.
    std::shared_ptr<const ZoneRule> _continuing_rule;
    std::shared_ptr<icaltimezone> _vtimezone;
    std::string _name = "UTC";
    // Last period looked up in the IANA zone: [begin, end) has offset _cached_offset.
    mutable long long _cached_begin = 0;
    mutable long long _cached_end = 0;
    mutable int _cached_offset = 0;
};

// The planner's zone: the IANA zone of that name, America/New_York when unknown.
Zone chosen_zone(std::string_view name);

// A TZID's zone, and the fallback that gave it (none for the feed's own definition or an
// IANA name).
struct ResolvedZone {
    Zone zone;
    std::optional<ZoneFallbackKind> fallback;
};

// Resolves the TZIDs of one feed, in this order: the feed's own VTIMEZONE of that name, an
// IANA name, a Windows zone name, the trailing segments of a prefixed name
// ("/mozilla.org/20050126_1/Europe/Berlin"), a name that states an offset ("(UTC-05:00)
// Eastern Time (US & Canada)", "UTC+11", "GMT+0100"), mapped to a matching zone where the
// text allows, else that fixed offset.
class ZoneResolver {
  public:
    // Adds a VTIMEZONE definition (the component is copied); the first of a name wins.
    // Definitions without any usable observance are ignored.
    void add_vtimezone(icalcomponent* component);
    // nullopt when no rule gives a zone.
    std::optional<Zone> resolve(std::string_view tzid) const;
    std::optional<ResolvedZone> resolve_with_fallback(std::string_view tzid) const;

  private:
    std::map<std::string, Zone, std::less<>> _feed_zones;
};

// Name-only rules (no feed definitions), exposed for tests.
std::optional<Zone> zone_from_windows_name(std::string_view name);
std::optional<Zone> zone_from_stated_offset(std::string_view name);

}  // namespace orvela
