/*
 * Reads libical properties into checked TimeValues and builds Event records from them. A time runs
 * from the raw value through read_time_value, which validates it and attaches a zone, to an
 * instant and then to the wall clock of the chosen zone. Unusable values are thrown as exceptions;
 * parse_single_event turns them into a diagnostic line and a cause. FeedContext is passed as
 * const, yet its zone cache, occurrence budget and counts change as the feed is read. Records come
 * either one by one or from a SeriesRecordMaker, with the same fields in the same order.
 */
#include "core/calendar/event_parser.h"

#include <stdexcept>

#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// Length of a timed event that has neither DTEND nor DURATION.
constexpr long long DEFAULT_LENGTH_SECONDS = 3600;

std::string property_name(icalproperty* property) {
    const char* name = icalproperty_get_property_name(property);
    return name ? name : "property";
}

icaltimetype raw_time_value(icalproperty* property) {
    switch (icalproperty_isa(property)) {
        case ICAL_DTSTART_PROPERTY:
            return icalproperty_get_dtstart(property);
        case ICAL_DTEND_PROPERTY:
            return icalproperty_get_dtend(property);
        case ICAL_RECURRENCEID_PROPERTY:
            return icalproperty_get_recurrenceid(property);
        case ICAL_EXDATE_PROPERTY:
            return icalproperty_get_exdate(property);
        case ICAL_RDATE_PROPERTY: {
            // An RDATE carries either a plain time or a period; a null time means the period is
            // the one filled in.
            const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
            return icaltime_is_null_time(value.time) ? value.period.start : value.time;
        }
        default:
            throw std::runtime_error(property_name(property) + " holds no date");
    }
}

// Prints the numbers as they stand, because it is called for dates that failed validation: month
// 13 gives "20241301".
std::string describe(const icaltimetype& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", time.year, time.month, time.day);
    std::string text = buffer;
    if (!time.is_date) {
        std::snprintf(buffer, sizeof buffer, "T%02d%02d%02d", time.hour, time.minute, time.second);
        text += buffer;
    }
    return text;
}

}  // namespace

// `chosen` is used for two arguments, so it is copied both times: arguments have no fixed order of
// evaluation, and a move could empty it before the other copy is made.
FeedContext::FeedContext(Zone chosen, Zone floating, int year, std::string source,
                         const ZoneResolver& resolver)
    : FeedContext(chosen, std::move(floating), chosen, year, std::move(source), resolver) {}

// The resolver is held by reference and must outlive the context.
FeedContext::FeedContext(Zone chosen, Zone floating, Zone own, int year, std::string source,
                         const ZoneResolver& resolver)
    : _chosen(std::move(chosen)),
      _floating(std::move(floating)),
      _own(std::move(own)),
      _year(year),
      _source(std::move(source)),
      _resolver(resolver) {
    // Read from the member, since the parameter `floating` has been moved from by now.
    _counts.floating_zone = _floating.name();
}

// The counter stops at one past the limit, which is how the warning is written once. Call 200000
// is granted; call 200001 raises the counter to 200001, warns and refuses; every later call leaves
// at the first test, without a line and without counting on.
bool FeedContext::take_occurrence(const Text& title) const {
    if (_occurrences > MAX_OCCURRENCES_PER_SOURCE)
        return false;
    if (++_occurrences <= MAX_OCCURRENCES_PER_SOURCE)
        return true;
    diagnostic("Warning: Stopped expanding the recurring events of this calendar after " +
               std::to_string(MAX_OCCURRENCES_PER_SOURCE) + " occurrences, at \"" + title.str() +
               "\"");
    return false;
}

// Both outcomes, resolved and unknown, end up in the cache, so a TZID used by thousands of events
// causes one lookup, at most one warning and at most one entry in zone_fallbacks.
Zone FeedContext::zone_of_tzid(const std::string& tzid) const {
    if (const auto known = _zones_by_tzid.find(tzid); known != _zones_by_tzid.end())
        return known->second;
    Zone zone = _floating;
    if (auto resolved = _resolver.resolve_with_fallback(tzid)) {
        zone = std::move(resolved->zone);
        if (resolved->fallback)
            _counts.zone_fallbacks.push_back({tzid, *resolved->fallback, zone.name()});
    } else {
        diagnostic("Warning: Unknown time zone \"" + tzid +
                   "\"; its times are read as local times in " + _floating.name());
        _counts.zone_fallbacks.push_back({tzid, ZoneFallbackKind::unknown, _floating.name()});
    }
    _zones_by_tzid.emplace(tzid, zone);
    return zone;
}

// The zone is attached here but not applied: callers convert with utc() when they need the
// instant, and still have the written wall clock for dates in the event's own zone.
TimeValue read_time_value(icalproperty* property, const FeedContext& context) {
    if (!icalproperty_get_value(property)) {
        throw std::runtime_error(property_name(property) + " has no value");
    }
    const icaltimetype time = raw_time_value(property);
    // The time of day is checked only for date-times. Second 60 is let through, as a leap second
    // is valid in iCalendar.
    if (icaltime_is_null_time(time) || !is_valid_date(time.year, time.month, time.day) ||
        time.year < 1 ||
        (!time.is_date && (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
                           time.second < 0 || time.second > 60))) {
        throw std::runtime_error("invalid date " + describe(time) + " in " +
                                 property_name(property));
    }
    TimeValue value;
    value.is_date = time.is_date != 0;
    value.date = Date{time.year, time.month, time.day};
    // A date leaves with `local` at 0 and the default zone, so utc() says nothing about it; test
    // is_date before calling it.
    if (value.is_date)
        return value;
    // A leap second is pulled back to 59, so that 23:59:60 stays on its written date instead of
    // becoming midnight of the next day.
    value.local = local_seconds_of(value.date, time.hour, time.minute, std::min(time.second, 59));
    // The UTC mark is tested before TZID and wins when a value has both.
    if (icaltime_is_utc(time)) {
        value.zone = Zone::utc();
    } else if (auto tzid = tzid_parameter(property)) {
        value.zone = context.zone_of_tzid(*tzid);
    } else {
        value.zone = context.floating();
    }
    return value;
}

std::optional<EventTexts> read_event_texts(icalcomponent* event) {
    auto title = property_text(event, ICAL_SUMMARY_PROPERTY);
    if (!title || title->empty())
        return std::nullopt;
    EventTexts texts;
    texts.title = Text(std::move(*title));
    texts.uid = Text(property_text(event, ICAL_UID_PROPERTY).value_or(""));
    texts.description = Text(property_text(event, ICAL_DESCRIPTION_PROPERTY).value_or(""));
    texts.location = Text(property_text(event, ICAL_LOCATION_PROPERTY).value_or(""));
    return texts;
}

namespace {

// Room for the six fields of add_texts_and_kind and the six of add_timed_times; an all-day record
// fills ten. Keep it in step when a field is added, or the list reallocates while it is filled.
constexpr size_t TIMED_FIELDS = 12;

// The five texts every record begins with, and its kind.
void add_texts_and_kind(Event::Fields& fields, const EventTexts& texts, const Text& source,
                        bool all_day) {
    namespace names = field_names;
    fields.emplace_back(names::TITLE, texts.title);
    fields.emplace_back(names::UID, texts.uid);
    fields.emplace_back(names::DESCRIPTION, texts.description);
    fields.emplace_back(names::LOCATION, texts.location);
    fields.emplace_back(names::SOURCE_URL, source);
    fields.emplace_back(names::ALL_DAY, all_day);
}

// HH:MM of a wall clock; the texts of all minutes of a day are made once and shared.
Text clock_text(const DateTime& time) {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        all.reserve(24 * 60);
        for (int minute = 0; minute < 24 * 60; ++minute)
            all.push_back(format_hh_mm(DateTime{Date{}, minute / 60, minute % 60, 0, 0}));
        return all;
    }();
    // Guards the index below; a time outside the day is formatted on its own instead of reading
    // past the table.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59)
        return Text(format_hh_mm(time));
    // 09:30 is entry 9 * 60 + 30 = 570. The table is static and unchanged once built, so its
    // strings stay in place while records refer to them.
    return Text::constant(texts[static_cast<size_t>(time.hour * 60 + time.minute)]);
}

// START and END repeat the plain dates here, whereas add_timed_times puts full date-times in them.
void add_all_day_dates(Event::Fields& fields, const Date& start, const Date& end) {
    namespace names = field_names;
    fields.emplace_back(names::START_DATE, start);
    fields.emplace_back(names::END_DATE, end);
    fields.emplace_back(names::START, start);
    fields.emplace_back(names::END, end);
}

void add_timed_times(Event::Fields& fields, const DateTime& start, const DateTime& end) {
    namespace names = field_names;
    fields.emplace_back(names::START_TIME, clock_text(start));
    fields.emplace_back(names::END_TIME, clock_text(end));
    fields.emplace_back(names::START_DATE, start.date);
    fields.emplace_back(names::END_DATE, end.date);
    fields.emplace_back(names::START, start);
    fields.emplace_back(names::END, end);
}

}  // namespace

EventPtr make_all_day_record(const EventTexts& texts, const Text& source, const Date& start,
                             const Date& end) {
    Event::Fields fields;
    fields.reserve(TIMED_FIELDS);
    add_texts_and_kind(fields, texts, source, true);
    add_all_day_dates(fields, start, end);
    return std::make_shared<Event>(std::move(fields));
}

EventPtr make_timed_record(const EventTexts& texts, const Text& source, const DateTime& start,
                           const DateTime& end) {
    Event::Fields fields;
    fields.reserve(TIMED_FIELDS);
    add_texts_and_kind(fields, texts, source, false);
    add_timed_times(fields, start, end);
    return std::make_shared<Event>(std::move(fields));
}

// Room for `most` records is reserved once and never grown. A low estimate costs only separate
// allocations in add(), not correctness.
SeriesRecordMaker::SeriesRecordMaker(const EventTexts& texts, const Text& source, bool all_day,
                                     size_t most)
    : _records(std::make_shared<std::vector<Event>>()) {
    Event::Fields fields;
    add_texts_and_kind(fields, texts, source, all_day);
    _series = std::make_shared<const Event::Fields>(std::move(fields));
    _records->reserve(most);
}

EventPtr SeriesRecordMaker::add(Event::Fields own) {
    // Growing the vector would move its records and leave the pointers already handed out
    // dangling, so once it is full a record gets its own allocation. It still shares the series'
    // field list.
    if (_records->size() == _records->capacity())
        return std::make_shared<Event>(_series, std::move(own));
    // Within the reserved room the records never move: each points into the shared block.
    _records->emplace_back(_series, std::move(own));
    // The pointer addresses one record but shares ownership of the whole vector: a single
    // surviving record keeps the block of the entire series alive, also after the maker is gone.
    return EventPtr(_records, &_records->back());
}

EventPtr SeriesRecordMaker::all_day(const Date& start, const Date& end) {
    Event::Fields own;
    own.reserve(4);
    add_all_day_dates(own, start, end);
    return add(std::move(own));
}

EventPtr SeriesRecordMaker::timed(const DateTime& start, const DateTime& end) {
    Event::Fields own;
    own.reserve(6);
    add_timed_times(own, start, end);
    return add(std::move(own));
}

// With a start on 10 May, an end of DATE 12 May or of 12 May 00:00 gives 11 May, while 12 May
// 09:00 gives 12 May. An end on the start date itself is kept, so that a one-day event written
// with equal dates does not end the day before it starts.
Date end_date_from_time_value(const TimeValue& end, const Date& start) {
    const bool midnight = end.is_date || end.local % 86400 == 0;
    if (midnight && end.date != start)
        return add_days(end.date, -1);
    return end.date;
}

void count_no_record(FeedCounts& counts, NoRecordCause cause) {
    switch (cause) {
        case NoRecordCause::no_start:
            ++counts.skipped_for(SkipReason::no_start);
            break;
        case NoRecordCause::no_title:
            ++counts.skipped_for(SkipReason::no_title);
            break;
        // Counted apart from the skip reasons: nothing is wrong with such an event.
        case NoRecordCause::outside_year:
            ++counts.outside_year;
            break;
        case NoRecordCause::unreadable_date:
            ++counts.skipped_for(SkipReason::unreadable_date);
            break;
    }
}

// The order of the checks decides which cause is reported: an event with neither title nor
// readable date counts as no_title, because dates are read after the texts.
std::optional<FeedRecord> parse_single_event(icalcomponent* component, const FeedContext& context,
                                             NoRecordCause* cause) {
    const auto none = [cause](NoRecordCause why) -> std::optional<FeedRecord> {
        if (cause)
            *cause = why;
        return std::nullopt;
    };
    try {
        icalproperty* dtstart = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            return none(NoRecordCause::no_start);
        auto texts = read_event_texts(component);
        if (!texts)
            return none(NoRecordCause::no_title);
        const TimeValue start = read_time_value(dtstart, context);
        icalproperty* dtend = icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY);
        // DTEND takes precedence; DURATION is looked up only without one.
        icalproperty* duration =
            dtend ? nullptr : icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
        const long long duration_seconds =
            duration ? icaldurationtype_as_int(icalproperty_get_duration(duration)) : 0;

        if (start.is_date) {
            // An all-day event is tied to no zone, so its written year is compared directly.
            if (start.date.year != context.year())
                return none(NoRecordCause::outside_year);
            Date end = start.date;
            if (dtend) {
                end = end_date_from_time_value(read_time_value(dtend, context), start.date);
            } else if (duration && duration_seconds > 0) {
                // DURATION ends the event like an exclusive DTEND would.
                const long long days = (duration_seconds + 86399) / 86400;
                // Parts of a day round up: 36 hours are 129600 seconds, (129600 + 86399) / 86400 =
                // 2 days, so the event ends the day after its start. Exactly 24 hours give 1 day
                // and an end on the start date.
                end = add_days(start.date, days - 1);
            }
            return FeedRecord{make_all_day_record(*texts, context.source(), start.date, end),
                              texts->uid, start.date, std::nullopt};
        }

        const long long start_utc = start.utc();
        const DateTime start_time = context.chosen().date_time_at(start_utc);
        // The year is judged in the chosen zone, not as written: 31 December 23:30 in New York is
        // 1 January 05:30 in Berlin and belongs to the next year there.
        if (start_time.date.year != context.year())
            return none(NoRecordCause::outside_year);
        long long end_utc = start_utc + DEFAULT_LENGTH_SECONDS;
        if (dtend) {
            const TimeValue end = read_time_value(dtend, context);
            if (end.is_date) {
                // Caught below, so the event is dropped as unreadable_date. The reverse mix, a
                // date start with a date-time end, is accepted above.
                throw std::runtime_error("DTEND is a date while DTSTART is a date-time");
            }
            end_utc = end.utc();
        } else if (duration) {
            // A DURATION of zero gives an end equal to the start; the default length applies only
            // when the property is absent.
            end_utc = start_utc + duration_seconds;
        }
        // The record shows times in the chosen zone, but own_date comes from the wall clock as
        // written, and the two can be different days.
        return FeedRecord{make_timed_record(*texts, context.source(), start_time,
                                            context.chosen().date_time_at(end_utc)),
                          texts->uid, date_of_local_seconds(start.local), start_utc};
    } catch (const std::exception& error) {
        // One bad event ends here, so the reading of the feed goes on with the next.
        diagnostic(std::string("Error parsing event: ") + error.what());
        return none(NoRecordCause::unreadable_date);
    }
}

}  // namespace orvela
