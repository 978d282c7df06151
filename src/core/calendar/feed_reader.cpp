/*
 * Reads calendar text in two passes and returns the Event records of one year. The first pass
 * collects time-zone definitions and settles the chosen, floating and own zones, which must be
 * fixed before any event time is read. The second takes events one at a time: single events and
 * series become records at once, while components with a RECURRENCE-ID are set aside. Those are
 * applied last, when every series of the feed is known. All steps share one FeedContext, whose
 * counts are handed out at the end.
 */
#include "core/calendar/feed_reader.h"

#include <map>
#include <set>

#include "core/calendar/event_parser.h"
#include "core/calendar/ical.h"
#include "core/calendar/recurrence.h"
#include "core/calendar/time_zone.h"
#include "core/utils/diagnostics.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

// Every property an event's record, occurrences or replacements are made from; the parser
// reads no other. A property read anywhere in the event's path must be named here.
constexpr std::string_view EVENT_PROPERTIES_ARRAY[] = {
    "DTSTART", "DTEND",         "DURATION", "RRULE",    "RDATE",       "EXDATE",
    "UID",     "RECURRENCE-ID", "SUMMARY",  "LOCATION", "DESCRIPTION", "STATUS"};
constexpr std::span<const std::string_view> EVENT_PROPERTIES(EVENT_PROPERTIES_ARRAY);

// Tells which characters may stand before BEGIN:VCALENDAR. The zero-width U+200B and U+FEFF are
// not among them, so a second byte-order mark makes the data fail the check.
bool is_white_space(char32_t c) {
    switch (c) {
        case U' ':
        case U'\t':
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Visits the parent before its children, at any depth. libical keeps the position of such a walk
// inside the component, so `visit` must not step through the children of a component that is still
// being walked.
void visit_components(icalcomponent* component, const std::function<void(icalcomponent*)>& visit) {
    visit(component);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        visit_components(child, visit);
    }
}

// Whether a zone keeps UTC's wall clock through the whole year (Exchange defines "UTC" and
// "Greenwich Standard Time" beside the organizer's zone).
bool is_utc_all_year(const Zone& zone, int year) {
    for (int month = 1; month <= 12; ++month) {
        // Samples the 1st and the 16th of each month, 24 instants in all, which is enough to
        // notice summer time: London matches UTC in January but is an hour off in July.
        const long long instant = local_seconds_of(Date{year, month, 1}, 0, 0, 0);
        if (zone.offset_at(instant) != 0 || zone.offset_at(instant + 15 * 86400) != 0)
            return false;
    }
    return true;
}

// The zone of the feed's one VTIMEZONE that is not UTC all year; nullopt when there is no
// such definition or more than one.
std::optional<Zone> only_local_zone(const std::set<std::string>& tzids,
                                    const ZoneResolver& resolver, int year) {
    std::optional<Zone> found;
    for (const std::string& tzid : tzids) {
        auto zone = resolver.resolve(tzid);
        // Definitions that do not resolve are passed over like UTC ones and do not make the answer
        // ambiguous.
        if (!zone || is_utc_all_year(*zone, year))
            continue;
        // Names are compared, not rules: two TZIDs for the same local zone also count as more than
        // one.
        if (found)
            return std::nullopt;
        found = std::move(zone);
    }
    return found;
}

}  // namespace

bool looks_like_calendar(std::string_view data) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    constexpr std::string_view MARKER = "BEGIN:VCALENDAR";
    if (data.substr(0, BOM.size()) == BOM)
        data.remove_prefix(BOM.size());
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t at = pos;
        const char32_t c = next_code_point(data, pos);
        // The decoder returns U+FFFD both for broken bytes and for a real U+FFFD in the text; only
        // the latter is spelled EF BF BD in the data.
        const bool undecodable = c == 0xFFFD && data.substr(at, pos - at) != "\xEF\xBF\xBD";
        if (undecodable || is_white_space(c))
            continue;
        // Bytes that do not decode are dropped, even between the letters of the marker.
        std::string text;
        // Starts again at `at` to include the character just decoded, and gathers up to the
        // marker's 15 bytes. Shorter data yields a shorter text and fails the comparison; whatever
        // follows the marker is not looked at.
        for (pos = at; pos < data.size() && text.size() < MARKER.size();) {
            const size_t from = pos;
            const char32_t letter = next_code_point(data, pos);
            if (letter == 0xFFFD && data.substr(from, pos - from) != "\xEF\xBF\xBD")
                continue;
            text.append(data.substr(from, pos - from));
        }
        return text == MARKER;
    }
    return false;
}

EventList read_calendar_data(std::string_view data, std::string_view zone_name, int year,
                             const std::string& source, FeedCounts* counts) {
    if (!looks_like_calendar(data))
        throw NotACalendarError();
    const auto warn = [](const std::string& line) { diagnostic(line); };

    // First the outline: the calendars' own properties and their time-zone definitions.
    ZoneResolver resolver;
    std::optional<std::string> calendar_zone;
    std::set<std::string> defined_tzids;
    for (const auto& calendar : read_calendar_outline(data)) {
        // The first calendar that has the property decides for the whole feed.
        if (!calendar_zone)
            calendar_zone = x_property_text(calendar.get(), "X-WR-TIMEZONE");
        visit_components(calendar.get(), [&](icalcomponent* component) {
            if (icalcomponent_isa(component) == ICAL_VTIMEZONE_COMPONENT) {
                resolver.add_vtimezone(component);
                if (auto tzid = property_text(component, ICAL_TZID_PROPERTY))
                    defined_tzids.insert(std::move(*tzid));
            }
        });
    }
    const Zone chosen = chosen_zone(zone_name);
    // Floating times follow X-WR-TIMEZONE when it resolves, otherwise the chosen zone.
    Zone floating = chosen;
    std::optional<Zone> own;
    if (calendar_zone) {
        own = resolver.resolve(*calendar_zone);
        if (own)
            floating = *own;
    }
    // A zone inferred from the definitions serves only as the feed's own zone; `floating` is left
    // as it is.
    if (!own)
        own = only_local_zone(defined_tzids, resolver, year);
    // The context refers to `resolver`, which is declared earlier and therefore destroyed later.
    const FeedContext context(chosen, floating, own.value_or(chosen), year, source, resolver);

    // Then the events one by one; replacements wait for the whole feed.
    std::vector<FeedRecord> records;
    // Owns the components that `replacements` points into. An event that is not kept is freed when
    // its callback returns, so a pointer stored without setting `keep` would dangle.
    std::vector<IcalComponentPtr> kept;
    std::vector<icalcomponent*> replacements;
    std::map<std::string, MasterInfo, std::less<>> masters;
    FeedCounts& tally = context.counts();
    for_each_event(data, EVENT_PROPERTIES, warn, [&](IcalComponentPtr event) {
        bool keep = false;
        visit_components(event.get(), [&](icalcomponent* component) {
            if (icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT)
                return;
            ++tally.events_read;
            // Tested before is_recurring, so a changed occurrence that carries a rule of its own
            // is not expanded as a series.
            if (icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
                ++tally.occurrence_changes;
                replacements.push_back(component);
                keep = true;
                return;
            }
            if (is_recurring(component)) {
                ++tally.series;
                const std::string uid = property_text(component, ICAL_UID_PROPERTY).value_or("");
                // The first component with usable master info stands for its UID; when
                // read_master_info gives nothing, a later one with the same UID is tried.
                if (!masters.count(uid)) {
                    if (auto info = read_master_info(component, context)) {
                        masters.emplace(uid, *info);
                    }
                }
                append_recurring_event(component, context, records);
            } else {
                NoRecordCause cause{};
                if (auto record = parse_single_event(component, context, &cause)) {
                    records.push_back(std::move(*record));
                } else {
                    count_no_record(tally, cause);
                }
            }
        });
        if (keep)
            kept.push_back(std::move(event));
    });
    // Has to wait for the full pass: a feed may list a changed occurrence before the series it
    // belongs to.
    records = apply_recurrence_exceptions(std::move(records), replacements, masters, context);

    EventList events;
    events.reserve(records.size());
    for (auto& record : records)
        events.push_back(std::move(record.event));
    if (counts) {
        // Set here because replacements can alter the number of records; `tally` is moved from
        // next and must not be used afterwards.
        tally.records = events.size();
        *counts = std::move(tally);
    }
    return events;
}

}  // namespace orvela
