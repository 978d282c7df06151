// One VEVENT read as a single event: its times resolved to instants or dates, the Event record
// built in the planner's zone.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/calendar/event.h"
#include "core/calendar/ical.h"
#include "core/calendar/import_report.h"
#include "core/calendar/time_zone.h"

namespace orvela {

// Recurring events of one feed together stop after this many occurrences: no real feed comes
// near it, and a few lines of FREQ=SECONDLY rules would otherwise make millions of records.
inline constexpr int MAX_OCCURRENCES_PER_SOURCE = 200000;

// What the reading of one feed shares: the chosen zone, the zone of floating times, the feed's
// own zone, the year, the source text, the feed's TZIDs, its budget of occurrences and the
// counts of what became of its events.
class FeedContext {
  public:
    FeedContext(Zone chosen, Zone floating, int year, std::string source,
                const ZoneResolver& resolver);
    FeedContext(Zone chosen, Zone floating, Zone own, int year, std::string source,
                const ZoneResolver& resolver);

    const Zone& chosen() const { return _chosen; }
    const Zone& floating() const { return _floating; }
    // The zone the feed's publisher counts its days in (where an all-day series' UTC UNTIL
    // is midnight); the chosen zone when the feed does not tell.
    const Zone& own() const { return _own; }
    int year() const { return _year; }
    // The source text, shared by every record of the feed.
    const Text& source() const { return _source; }
    // The zone of a TZID; an unknown one is read as floating, reported once per feed. Each
    // TZID is resolved once; one read by a fallback is listed in the counts.
    Zone zone_of_tzid(const std::string& tzid) const;
    // Takes one occurrence from the feed's budget; false once MAX_OCCURRENCES_PER_SOURCE are
    // taken. The first refusal writes one line naming the series where it cut.
    bool take_occurrence(const Text& title) const;
    // What became of the feed's events so far; the readers of the feed add to it.
    FeedCounts& counts() const { return _counts; }

  private:
    Zone _chosen;
    Zone _floating;
    Zone _own;
    int _year;
    Text _source;
    const ZoneResolver& _resolver;
    mutable std::map<std::string, Zone, std::less<>> _zones_by_tzid;
    mutable int _occurrences = 0;
    mutable FeedCounts _counts;
};

// A DATE or DATE-TIME value as written, with the zone its wall clock belongs to.
struct TimeValue {
    bool is_date = false;
    Date date;                // the date as written
    long long local = 0;      // the wall clock as written (date-times)
    Zone zone = Zone::utc();  // UTC, the TZID's zone, or the floating zone
    long long utc() const { return zone.to_utc(local); }
};

// Reads the date or date-time of a DTSTART, DTEND, RECURRENCE-ID, EXDATE or RDATE property (a
// PERIOD gives its start). Throws std::runtime_error when the value cannot be used.
TimeValue read_time_value(icalproperty* property, const FeedContext& context);

// SUMMARY, UID, DESCRIPTION, LOCATION; nullopt when SUMMARY is missing or empty. Shared by
// the records of a series.
struct EventTexts {
    Text title;
    Text uid;
    Text description;
    Text location;
};
std::optional<EventTexts> read_event_texts(icalcomponent* event);

// A new record of an all-day or a timed event, its fields in cache order.
EventPtr make_all_day_record(const EventTexts& texts, const Text& source, const Date& start,
                             const Date& end);
EventPtr make_timed_record(const EventTexts& texts, const Text& source, const DateTime& start,
                           const DateTime& end);

// Makes the records of the occurrences of one series. They share the series' texts and kind
// as one field list, hold only their own times, and are allocated together (up to `most`
// records, then one by one).
class SeriesRecordMaker {
  public:
    SeriesRecordMaker(const EventTexts& texts, const Text& source, bool all_day, size_t most);
    EventPtr all_day(const Date& start, const Date& end);
    EventPtr timed(const DateTime& start, const DateTime& end);

  private:
    EventPtr add(Event::Fields own);

    std::shared_ptr<const Event::Fields> _series;
    std::shared_ptr<std::vector<Event>> _records;
};

// A record of one feed with what matching a RECURRENCE-ID needs: the UID, the start date in
// the event's own zone and, for a timed record, its start instant.
struct FeedRecord {
    EventPtr event;
    Text uid;
    Date own_date;
    std::optional<long long> start_utc;
    // Set once a RECURRENCE-ID took the record's place: no later one matches it.
    bool replaced = false;
};

// Why parse_single_event gave no record.
enum class NoRecordCause { no_start, no_title, outside_year, unreadable_date };
// Adds one event without a record to the counts.
void count_no_record(FeedCounts& counts, NoRecordCause cause);

// The record of a VEVENT read as a single event, or nullopt when it has no DTSTART, no
// SUMMARY, or starts outside the year. A value that cannot be used writes "Error parsing
// event: ..." and gives nullopt. `cause`, when given, receives why there is no record.
std::optional<FeedRecord> parse_single_event(icalcomponent* event, const FeedContext& context,
                                             NoRecordCause* cause = nullptr);

// The date an all-day end value stands for: a DATE-TIME end is reduced to its written date,
// one day earlier when it is midnight after the start (an exclusive end).
Date end_date_from_time_value(const TimeValue& end, const Date& start);

}  // namespace orvela
