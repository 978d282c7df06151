/*
 * Turns the time zone name in a calendar feed into a Zone and converts between UTC seconds and
 * wall-clock seconds in it. A Zone holds a constant offset, a database zone or a libical
 * definition taken from the feed, and offset_at is the single place where these differ; to_utc
 * inverts it by trial. ZoneResolver tries the feed's own definitions first and then ever looser
 * readings of the name, so add_vtimezone must have run for a definition before a name that relies
 * on it is resolved. Lookups that find nothing return nullopt instead of throwing.
 */
#include "core/calendar/time_zone.h"

#include <date/tz.h>
#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "core/calendar/rule_steps.h"
#include "core/calendar/zone_rule.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

constexpr long long DAY_SECONDS = 86400;
// Where the date library reads the compiled zone files (Debian's tzdata).
constexpr const char* ZONE_FILE_FOLDER = "/usr/share/zoneinfo";
// The date library ends the last listed period of a zone far beyond this instant
// (9999-12-31 23:59:59 UTC).
constexpr long long LAST_PLANNER_SECOND = 253402300799;

std::string lower_ascii(std::string_view text) {
    std::string result(text);
    // The cast matters for UTF-8 names: tolower is undefined for a negative char, which bytes
    // above 127 are where char is signed.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Returns a view into the caller's text, so the result lives no longer than that text. Blank input
// gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Last path segment of every IANA zone and link ("berlin" -> "Europe/Berlin"), for the city
// names of Windows display names. Built once.
const std::unordered_map<std::string, std::string>& zones_by_city() {
    static const std::unordered_map<std::string, std::string> map = [] {
        std::unordered_map<std::string, std::string> result;
        const auto& db = date::get_tzdb();
        auto add = [&](const std::string& name) {
            // Names without a slash and the Etc/ zones are left out, since their last segment is
            // not a city.
            const auto slash = name.rfind('/');
            if (slash == std::string::npos || name.rfind("Etc/", 0) == 0)
                return;
            // emplace keeps the first zone when two share a last segment; later ones are dropped.
            result.emplace(lower_ascii(name.substr(slash + 1)), name);
        };
        for (const auto& zone : db.zones)
            add(zone.name());
        return result;
    }();
    return map;
}

// The standard offset of a zone: the smaller of its mid-January and mid-July offsets (the
// offset that Windows display names state).
int standard_offset(const Zone& zone) {
    // The smaller offset is the standard one in both hemispheres: Berlin gives min(3600, 7200) =
    // 3600, Sydney min(39600, 36000) = 36000. Mid-month dates keep clear of the changes
    // themselves.
    const long long january = DateTime{Date{2025, 1, 15}, 12, 0, 0, 0}.epoch_seconds();
    const long long july = DateTime{Date{2025, 7, 15}, 12, 0, 0, 0}.epoch_seconds();
    return std::min(zone.offset_at(january), zone.offset_at(july));
}

// Reads "+05:30", "+01.00", "-5", "+0100", "+11" after UTC or GMT. nullopt when the text is no
// offset.
std::optional<int> read_offset(std::string_view text) {
    // A bare "UTC" or "GMT" leaves nothing after the prefix and means offset zero, which differs
    // from nullopt for unreadable text.
    if (text.empty())
        return 0;
    if (text[0] != '+' && text[0] != '-')
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == '.')
            continue;
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    int hours = 0, minutes = 0;
    // Separators are gone by now, so the digit count decides: one or two are hours, and in three
    // or four the last two are minutes. "+5:30" becomes "530", which is 5 h 30 min or 19800 s;
    // "+0100" is 3600 s. A sign with no digits falls through to nullopt.
    if (digits.size() == 1 || digits.size() == 2) {
        hours = std::stoi(digits);
    } else if (digits.size() == 3 || digits.size() == 4) {
        hours = std::stoi(digits.substr(0, digits.size() - 2));
        minutes = std::stoi(digits.substr(digits.size() - 2));
    } else {
        return std::nullopt;
    }
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    // The sign covers the minutes too: "-03:30" is -(10800 + 1800) = -12600.
    return sign * (hours * 3600 + minutes * 60);
}

// Offsets change at most a few times a year, so observances repeat yearly. libical expands a
// definition from its first onset (often 1601) one rule step at a time: a rule of hours or
// minutes, or one whose days never come, would keep it busy for minutes.
bool observances_repeat_yearly(icalcomponent* component) {
    for (icalcomponent* observance =
             icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         observance; observance = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        for (icalproperty* property =
                 icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY);
             property;
             property = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
            // An observance without an RRULE never gets here and so passes. One unsuitable rule is
            // enough to reject the whole definition.
            const icalrecurrencetype rule = icalproperty_get_rrule(property);
            if (rule.freq != ICAL_YEARLY_RECURRENCE || !month_days_can_occur(rule))
                return false;
        }
    }
    return true;
}

// One STANDARD or DAYLIGHT part with both a target offset and a start is enough, because libical
// needs these two to place a change of offset. The remaining parts are not examined.
bool vtimezone_is_usable(icalcomponent* component) {
    for (icalcomponent* observance =
             icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         observance; observance = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const auto kind = icalcomponent_isa(observance);
        if ((kind == ICAL_XSTANDARD_COMPONENT || kind == ICAL_XDAYLIGHT_COMPONENT) &&
            icalcomponent_get_first_property(observance, ICAL_TZOFFSETTO_PROPERTY) &&
            icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY)) {
            return true;
        }
    }
    return false;
}

// The rule at the end of the zone's file when it keeps daylight-saving time, else null. Read
// once per zone name.
std::shared_ptr<const ZoneRule> continuing_rule(const std::string& zone_name) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const ZoneRule>> rules;
    // The lock is held while the file is read, so two threads asking for the same new zone cannot
    // both read it.
    std::lock_guard lock(mutex);
    if (auto found = rules.find(zone_name); found != rules.end())
        return found->second;
    std::shared_ptr<const ZoneRule> rule;
    if (const auto text =
            read_zone_file_rule(std::filesystem::path(ZONE_FILE_FOLDER) / zone_name)) {
        if (auto parsed = ZoneRule::parse(*text); parsed && parsed->has_daylight_saving())
            rule = std::make_shared<const ZoneRule>(*parsed);
    }
    // Null is stored as well, so a zone without a continuing rule does not have its file read
    // again for each Zone made from it.
    rules.emplace(zone_name, rule);
    return rule;
}

}  // namespace

// Counts the wall clock as if it were UTC, from 1970-01-01 00:00 local time. The result becomes a
// real instant only through Zone::to_utc.
long long local_seconds_of(const Date& date, int hour, int minute, int second) {
    return days_from_civil(date) * DAY_SECONDS + hour * 3600LL + minute * 60LL + second;
}

Date date_of_local_seconds(long long local_seconds) {
    long long days = local_seconds / DAY_SECONDS;
    // Division truncates toward zero, so times before 1970 need a step back: -1 gives day 0 with
    // remainder -1, hence day -1, 1969-12-31. Exactly -86400 has no remainder and is already day
    // -1.
    if (local_seconds % DAY_SECONDS < 0)
        --days;
    return civil_from_days(days);
}

Zone Zone::utc() {
    return fixed(0);
}

Zone Zone::fixed(int utc_offset_seconds) {
    Zone zone;
    zone._kind = Kind::fixed;
    zone._offset = utc_offset_seconds;
    if (utc_offset_seconds == 0) {
        zone._name = "UTC";
    } else {
        // The sign is printed separately from the magnitude, or an offset of less than an hour
        // below zero would lose it. -12600 gives 3 and 30, hence "UTC-03:30".
        const int magnitude = std::abs(utc_offset_seconds);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "UTC%c%02d:%02d", utc_offset_seconds < 0 ? '-' : '+',
                      magnitude / 3600, magnitude % 3600 / 60);
        zone._name = buffer;
    }
    return zone;
}

// The pointer must not be null and is kept without ownership; it belongs to the date library's
// database, which has to outlive the Zone.
Zone Zone::iana(const date::time_zone* iana_zone) {
    Zone zone;
    zone._kind = Kind::iana;
    zone._iana = iana_zone;
    zone._name = std::string(iana_zone->name());
    zone._continuing_rule = continuing_rule(zone._name);
    return zone;
}

// Ownership is shared, so the libical definition lives as long as some Zone still refers to it.
Zone Zone::vtimezone(std::shared_ptr<icaltimezone> definition, std::string name) {
    Zone zone;
    zone._kind = Kind::vtimezone;
    zone._vtimezone = std::move(definition);
    zone._name = std::move(name);
    return zone;
}

std::optional<Zone> Zone::find_iana(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return std::nullopt;
    try {
        // locate_zone reports an unknown name by throwing. Callers try many doubtful names in
        // turn, so that becomes nullopt here.
        return iana(date::locate_zone(name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int Zone::offset_at(long long utc_seconds) const {
    switch (_kind) {
        case Kind::fixed:
            return _offset;
        case Kind::iana: {
            // The last period found is kept as a half-open range, begin included and end excluded,
            // so nearby instants skip the database search. Begin, end and offset must be replaced
            // together, or a later call would return the offset of another period.
            if (utc_seconds >= _cached_begin && utc_seconds < _cached_end)
                return _cached_offset;
            const auto info = _iana->get_info(date::sys_seconds{std::chrono::seconds{utc_seconds}});
            _cached_begin = info.begin.time_since_epoch().count();
            _cached_end = info.end.time_since_epoch().count();
            _cached_offset = static_cast<int>(info.offset.count());
            // After the last change the zone file lists, its closing rule decides.
            if (_continuing_rule && _cached_end > LAST_PLANNER_SECOND) {
                const ZoneRule::Period period = _continuing_rule->period_at(utc_seconds);
                // The rule's period may begin before the last change listed in the file, where the
                // rule has no say. If that change is at 1000 and the rule's period is 400 to 2000,
                // the cache covers 1000 to 2000, and instant 700 is looked up in the file again.
                _cached_begin = std::max(_cached_begin, period.begin);
                _cached_end = period.end;
                _cached_offset = period.offset;
            }
            return _cached_offset;
        }
        case Kind::vtimezone: {
            icaltimetype time = icaltime_from_timet_with_zone(static_cast<time_t>(utc_seconds), 0,
                                                              icaltimezone_get_utc_timezone());
            int is_daylight = 0;
            return icaltimezone_get_utc_offset_of_utc_time(_vtimezone.get(), &time, &is_daylight);
        }
    }
    return 0;
}

long long Zone::to_utc(long long local_seconds) const {
    if (_kind == Kind::fixed)
        return local_seconds - _offset;
    // At most one change of offset lies within a day of any wall-clock time: try the offset
    // a day before and the one a day after.
    const int before = offset_at(local_seconds - DAY_SECONDS);
    const int after = offset_at(local_seconds + DAY_SECONDS);
    const long long first = local_seconds - before;
    const long long second = local_seconds - after;
    const bool first_fits = to_local(first) == local_seconds;
    const bool second_fits = to_local(second) == local_seconds;
    // A time that occurs twice takes the earlier instant. Berlin, 2025-10-26 02:30: the offsets
    // 7200 and 3600 give 00:30 and 01:30 UTC, both fit, and 00:30 is returned.
    if (first_fits && second_fits)
        return std::min(first, second);
    if (second_fits)
        return second;
    // Berlin, 2025-03-30 02:30 does not exist: 01:30 UTC reads as 03:30 and 00:30 UTC as 01:30, so
    // neither fits. Returning 01:30 UTC moves the time forward by the length of the gap.
    return first;  // fits, or the time lies in a gap: the offset before the gap
}

Zone chosen_zone(std::string_view name) {
    if (auto zone = Zone::find_iana(name))
        return *zone;
    // DEFAULT_TIME_ZONE has to be a name that find_iana resolves, because the result is
    // dereferenced directly.
    return *Zone::find_iana(DEFAULT_TIME_ZONE);
}

std::optional<Zone> zone_from_windows_name(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return std::nullopt;
    // ICU works in UTF-16. A name of at most 128 bytes yields at most 128 units, so it fits with
    // room for the terminator.
    std::array<UChar, 256> windows_id{};
    std::array<UChar, 256> iana_id{};
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(windows_id.data(), static_cast<int32_t>(windows_id.size()), &length, name.data(),
                  static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU functions do nothing when handed a failed status, so each call starts from a fresh one.
    status = U_ZERO_ERROR;
    const int32_t found =
        ucal_getTimeZoneIDForWindowsID(windows_id.data(), length, nullptr, iana_id.data(),
                                       static_cast<int32_t>(iana_id.size()), &status);
    if (U_FAILURE(status) || found <= 0)
        return std::nullopt;
    std::array<char, 512> utf8{};
    int32_t utf8_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8_length, iana_id.data(), found,
                &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU carries its own zone data, so its answer still has to be found in the date library's
    // database.
    return Zone::find_iana(std::string_view(utf8.data(), static_cast<size_t>(utf8_length)));
}

std::optional<Zone> zone_from_stated_offset(std::string_view name) {
    std::string_view text = trim(name);
    // "(UTC-05:00) Eastern Time (US & Canada)": the offset in parentheses, then a description.
    std::string_view stated;
    std::string_view description;
    if (!text.empty() && text.front() == '(') {
        const auto close = text.find(')');
        if (close == std::string_view::npos)
            return std::nullopt;
        stated = text.substr(1, close - 1);
        description = trim(text.substr(close + 1));
    } else {
        // Without parentheses the whole text must be the offset. The description stays empty, and
        // the result is a fixed zone.
        stated = text;
    }
    const std::string prefix = lower_ascii(stated.substr(0, 3));
    if (prefix != "utc" && prefix != "gmt")
        return std::nullopt;
    // The matched prefix guarantees three characters, so substr(3) cannot throw.
    const auto offset = read_offset(trim(stated.substr(3)));
    if (!offset)
        return std::nullopt;

    // The description names a Windows zone or cities: take a zone whose standard offset is
    // the stated one.
    if (!description.empty()) {
        std::vector<std::string> candidates;
        // The candidates run from the full description to the most altered. "Eastern Time (US &
        // Canada)" is followed by "Eastern Time" and then "Eastern Standard Time", which ICU maps
        // to America/New_York; its standard offset of -18000 matches the stated -05:00.
        candidates.emplace_back(description);
        std::string without_region(description);
        if (const auto paren = without_region.find(" ("); paren != std::string::npos) {
            without_region.erase(paren);
        }
        candidates.push_back(without_region);
        // " Time" counts only at the very end: in "Eastern Time" it is found at 7, and 7 + 5
        // equals the length of 12.
        if (const auto time = without_region.rfind(" Time");
            time != std::string::npos && time + 5 == without_region.size()) {
            candidates.push_back(without_region.substr(0, time) + " Standard Time");
        }
        for (const auto& candidate : candidates) {
            if (auto zone = zone_from_windows_name(candidate);
                zone && standard_offset(*zone) == *offset) {
                return zone;
            }
        }
        // City lists: "Amsterdam, Berlin, Bern" (Windows) or "Amsterdam / Berlin" (Zimbra).
        const auto& cities = zones_by_city();
        std::string_view rest = description;
        while (!rest.empty()) {
            const auto separator = rest.find_first_of(",/");
            std::string city(trim(rest.substr(0, separator)));
            rest = separator == std::string_view::npos ? std::string_view{}
                                                       : rest.substr(separator + 1);
            // Zone names write spaces as underscores: "Mexico City" becomes "mexico_city" and
            // finds America/Mexico_City. A city that is unknown or has another standard offset is
            // passed over for the next one in the list.
            std::replace(city.begin(), city.end(), ' ', '_');
            if (auto found = cities.find(lower_ascii(city)); found != cities.end()) {
                if (auto zone = Zone::find_iana(found->second);
                    zone && standard_offset(*zone) == *offset) {
                    return zone;
                }
            }
        }
    }
    // No named zone agreed with the stated offset, so that offset applies all year, without
    // daylight-saving time.
    return Zone::fixed(*offset);
}

void ZoneResolver::add_vtimezone(icalcomponent* component) {
    icalproperty* tzid_property = icalcomponent_get_first_property(component, ICAL_TZID_PROPERTY);
    if (!tzid_property)
        return;
    const char* tzid = icalproperty_get_tzid(tzid_property);
    // The first definition kept for a TZID wins; later ones with the same name are ignored.
    if (!tzid || !*tzid || _feed_zones.count(std::string_view(tzid)))
        return;
    if (!vtimezone_is_usable(component))
        return;
    if (!observances_repeat_yearly(component)) {
        diagnostic("Warning: Ignored the definition of time zone \"" + std::string(tzid) +
                   "\": its changes do not repeat yearly");
        return;
    }
    // The deleter's second argument makes libical free the zone structure itself along with its
    // contents.
    std::shared_ptr<icaltimezone> zone(icaltimezone_new(),
                                       [](icaltimezone* z) { icaltimezone_free(z, 1); });
    if (!zone)
        return;
    // The zone owns the copy once it accepts it.
    icalcomponent* copy = icalcomponent_new_clone(component);
    if (!icaltimezone_set_component(zone.get(), copy)) {
        // A refused copy was not taken over, so it has to be freed here.
        icalcomponent_free(copy);
        return;
    }
    std::string name = tzid;
    _feed_zones.emplace(name, Zone::vtimezone(std::move(zone), name));
}

std::optional<Zone> ZoneResolver::resolve(std::string_view tzid) const {
    if (auto resolved = resolve_with_fallback(tzid))
        return std::move(resolved->zone);
    return std::nullopt;
}

std::optional<ResolvedZone> ZoneResolver::resolve_with_fallback(std::string_view tzid) const {
    // A definition in the feed takes precedence over a database zone of the same name. It and an
    // exact IANA name report no fallback kind, since the name was taken as written.
    if (auto found = _feed_zones.find(tzid); found != _feed_zones.end())
        return ResolvedZone{found->second, std::nullopt};
    if (auto zone = Zone::find_iana(tzid))
        return ResolvedZone{std::move(*zone), std::nullopt};
    if (auto zone = zone_from_windows_name(tzid))
        return ResolvedZone{std::move(*zone), ZoneFallbackKind::windows_name};
    // Strips leading segments one at a time, so the longest matching tail wins.
    // "/vendor/2024/Europe/Berlin" fails at the first two slashes and matches "Europe/Berlin" at
    // the third; starting from the end would break names of three segments.
    for (size_t slash = tzid.find('/'); slash != std::string_view::npos;
         slash = tzid.find('/', slash + 1)) {
        if (auto zone = Zone::find_iana(tzid.substr(slash + 1)))
            return ResolvedZone{std::move(*zone), ZoneFallbackKind::prefixed_name};
    }
    if (auto zone = zone_from_stated_offset(tzid)) {
        // A fixed zone means only the stated offset was used; otherwise the description led to a
        // named zone with its own daylight-saving changes.
        const ZoneFallbackKind kind =
            zone->is_fixed() ? ZoneFallbackKind::offset : ZoneFallbackKind::display_name;
        return ResolvedZone{std::move(*zone), kind};
    }
    return std::nullopt;
}

}  // namespace orvela
