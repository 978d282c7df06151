/*
 * Expands recurring events into one record per occurrence in the context's year, then applies
 * moved and cancelled occurrences. An Expansion handles one master: it gathers excluded dates,
 * collects dates or instants from the rule and the RDATEs, and finally sorts, filters and converts
 * them. A rule that cannot be expanded raises ExpansionError, and the master is then read as a
 * single event. apply_recurrence_exceptions needs the finished records of the masters, because it
 * finds its targets by the UID, own_date and start_utc stored in them.
 */
#include "core/calendar/recurrence.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "core/calendar/rule_steps.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

constexpr long long DAY_SECONDS = 86400;
constexpr long long DEFAULT_LENGTH_SECONDS = 3600;
// Steps of an HOURLY, MINUTELY or SECONDLY rule with filters that the expander may take.
constexpr long long MAX_FILTERED_STEPS = 1000000;

// A rule the expander cannot read or run: the master falls back to a single event.
struct ExpansionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool mentions(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

long long duration_seconds(icalcomponent* master) {
    icalproperty* duration = icalcomponent_get_first_property(master, ICAL_DURATION_PROPERTY);
    return duration ? icaldurationtype_as_int(icalproperty_get_duration(duration)) : 0;
}

// Length of a timed master in seconds (0: none).
long long timed_length(icalcomponent* master, const TimeValue& start, const FeedContext& context) {
    // DTEND takes precedence over DURATION. The difference is taken in UTC, so start and end may
    // name different zones: 09:00 in Berlin to 09:00 in London is 3600 seconds.
    if (icalproperty* dtend = icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY)) {
        const TimeValue end = read_time_value(dtend, context);
        // Not an ExpansionError, so there is no fallback to a single event: the master counts as
        // an unreadable date.
        if (end.is_date)
            throw std::runtime_error("DTEND is a date while DTSTART is a date-time");
        return end.utc() - start.utc();
    }
    return duration_seconds(master);
}

// Length of an all-day master in days, as an exclusive end counts them (0: none).
long long all_day_length(icalcomponent* master, const TimeValue& start,
                         const FeedContext& context) {
    if (icalproperty* dtend = icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY)) {
        const Date end = end_date_from_time_value(read_time_value(dtend, context), start.date);
        // `end` is the last day covered, hence the 1: from 1 May to 3 May gives 2 + 1 = 3 days.
        // make_records takes the 1 off again.
        return days_between(start.date, end) + 1;
    }
    const long long seconds = duration_seconds(master);
    // Rounded up to whole days: 90000 seconds (25 hours) give 2, and 86400 give 1.
    return seconds > 0 ? (seconds + DAY_SECONDS - 1) / DAY_SECONDS : 0;
}

// The date under which an EXDATE, RDATE or RECURRENCE-ID value counts for a master: for an
// all-day master the date written in it, otherwise its date in the master's zone.
Date date_for_master(const TimeValue& value, const MasterInfo& master) {
    if (value.is_date || master.all_day)
        return value.date;
    // For a master in Berlin, 20240304T233000Z is 00:30 on 5 March and so counts for 5 March.
    return date_of_local_seconds(master.zone.to_local(value.utc()));
}

// Where a series ends: nothing, a date (all-day masters and date-only values are compared as
// dates), or an instant.
struct UntilLimit {
    bool active = false;
    bool by_date = false;
    Date date;
    long long utc = 0;
};

UntilLimit until_limit(const icaltimetype& until, const TimeValue& start, const Zone& feed_zone) {
    UntilLimit limit;
    if (icaltime_is_null_time(until))
        return limit;
    if (!is_valid_date(until.year, until.month, until.day)) {
        throw ExpansionError("the rule's UNTIL is not a valid date");
    }
    limit.active = true;
    const Date date{until.year, until.month, until.day};
    if (start.is_date && !until.is_date && icaltime_is_utc(until)) {
        // An all-day series with an instant as UNTIL (Exchange writes the midnight that ends
        // the last day in the organizer's zone): a date counts while its midnight in the
        // feed's own zone is not after UNTIL, so every viewer sees the same last date.
        limit.by_date = true;
        // UNTIL=20240209T230000Z with a feed in Berlin is midnight of 10 February there. That
        // midnight is not after UNTIL, so 10 February is the last date.
        const long long until_utc = local_seconds_of(date, until.hour, until.minute, until.second);
        limit.date = date_of_local_seconds(feed_zone.to_local(until_utc));
        if (feed_zone.to_utc(local_seconds_of(limit.date, 0, 0, 0)) > until_utc)
            limit.date = add_days(limit.date, -1);
    } else if (start.is_date) {
        limit.by_date = true;
        limit.date = date;
    } else if (until.is_date) {
        // The whole date counts: until the end of that date in DTSTART's zone.
        limit.utc = start.zone.to_utc(local_seconds_of(add_days(date, 1), 0, 0, 0)) - 1;
    } else {
        // An UNTIL without a zone is read in DTSTART's zone, one in UTC is taken as it is.
        const long long local = local_seconds_of(date, until.hour, until.minute, until.second);
        limit.utc = icaltime_is_utc(until) ? local : start.zone.to_utc(local);
    }
    return limit;
}

// libical looks for the next occurrence one frequency step at a time, until it finds one or
// reaches a far year. Rules that would make it search for months of seconds or centuries of
// days are refused instead of hanging the load.
void check_rule_is_bounded(const icalrecurrencetype& rule, bool all_day, long long start_utc,
                           long long end_utc) {
    // Checked for every frequency: BYMONTH=2 with BYMONTHDAY=30, for example, has no date that a
    // search could find.
    if (!month_days_can_occur(rule)) {
        throw ExpansionError("the rule's BYMONTH and BYMONTHDAY never meet");
    }
    long long step = 0;
    switch (rule.freq) {
        case ICAL_HOURLY_RECURRENCE:
            step = 3600;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            step = 60;
            break;
        case ICAL_SECONDLY_RECURRENCE:
            step = 1;
            break;
        // Daily and slower rules take few enough steps to need no bound.
        default:
            return;
    }
    if (all_day)
        throw ExpansionError("an all-day event cannot repeat more often than daily");
    if (has_rule_part(rule.by_month) || has_rule_part(rule.by_month_day) ||
        has_rule_part(rule.by_year_day) || has_rule_part(rule.by_week_no) ||
        has_rule_part(rule.by_set_pos)) {
        throw ExpansionError(
            "rules that repeat more often than daily are expanded only with BYDAY, BYHOUR, "
            "BYMINUTE and BYSECOND");
    }
    const bool filtered = has_rule_part(rule.by_day) || has_rule_part(rule.by_hour) ||
                          has_rule_part(rule.by_minute) || has_rule_part(rule.by_second);
    // The interval is raised to at least 1 to avoid a division by zero. Every minute over 730 days
    // is 1051200 steps, too many for a filtered rule; every second minute is 525600 and passes.
    // Rules without filters are exempt: their steps yield occurrences, which the occurrence cap
    // stops.
    const long long steps = (end_utc - start_utc) / (step * std::max<short>(rule.interval, 1));
    if (filtered && steps > MAX_FILTERED_STEPS) {
        throw ExpansionError("the rule repeats too often over too long a time to be expanded");
    }
}

// Starting late is exact only for rules whose phase does not depend on the first occurrences.
bool can_start_late(const icalrecurrencetype& rule) {
    // COUNT has to be counted from DTSTART: a daily rule with COUNT=10 that began years ago would
    // otherwise yield ten fresh occurrences in this year. The range test relies on libical
    // ordering its frequencies from secondly to yearly, and the array's end mark in first place
    // means that BYWEEKNO is absent.
    return rule.count == 0 && rule.freq >= ICAL_DAILY_RECURRENCE &&
           rule.freq <= ICAL_YEARLY_RECURRENCE && rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

class Expansion {
  public:
    Expansion(icalcomponent* master, const EventTexts& texts, const FeedContext& context)
        : _master(master), _texts(texts), _context(context) {}

    // The order matters: _start and _info are read by all later steps, excluded dates and the
    // window must stand before records are made, and an unusable length throws before anything is
    // appended to `made`. DTSTART must exist, which append_recurring_event checks beforehand.
    void run(std::vector<FeedRecord>& made) {
        icalproperty* dtstart = icalcomponent_get_first_property(_master, ICAL_DTSTART_PROPERTY);
        _start = read_time_value(dtstart, _context);
        _info.all_day = _start.is_date;
        _info.zone = _start.zone;
        for (const std::string& error : parse_errors(_master)) {
            // libical dropped the rule it could not read. Going on would quietly turn the series
            // into its first event, so the rule is refused; a lost EXDATE or RDATE costs just a
            // warning.
            if (mentions(error, "in RRULE property"))
                throw ExpansionError(error);
            if (mentions(error, "in EXDATE property") || mentions(error, "in RDATE property"))
                skipped_value(error);
        }
        const long long length = _start.is_date ? all_day_length(_master, _start, _context)
                                                : timed_length(_master, _start, _context);
        read_excluded_dates();

        // Two days of margin on each side, from 30 December to 2 January, because these dates are
        // in the master's zone while the year is judged in the chosen one. make_records applies
        // the exact year.
        _window_first = add_days(Date{_context.year(), 1, 1}, -2);
        _window_last = add_days(Date{_context.year(), 12, 31}, 2);
        if (icalproperty* rrule = icalcomponent_get_first_property(_master, ICAL_RRULE_PROPERTY)) {
            expand_rule(icalproperty_get_rrule(rrule));
        } else {
            // Without a rule, DTSTART is itself an occurrence and the RDATEs add to it. It does
            // not go through count_occurrence.
            add_occurrence(_start.is_date ? 0 : _start.local, _start.date);
        }
        add_rdates();
        make_records(length, made);
    }

    // Whether the limit of occurrences stopped the series.
    bool cut() const { return _cut; }
    // Occurrences of the year, excluded dates included.
    size_t in_year() const { return _in_year; }

  private:
    void skipped_value(const std::string& error) {
        diagnostic("Warning: Skipped a date of \"" + _texts.title.str() +
                   "\" that cannot be read: " + error);
    }

    void read_excluded_dates() {
        for (icalproperty* exdate = icalcomponent_get_first_property(_master, ICAL_EXDATE_PROPERTY);
             exdate; exdate = icalcomponent_get_next_property(_master, ICAL_EXDATE_PROPERTY)) {
            // Caught value by value, so one unreadable EXDATE does not lose the others.
            try {
                _excluded.push_back(date_for_master(read_time_value(exdate, _context), _info));
            } catch (const std::exception& error) {
                skipped_value(error.what());
            }
        }
        // is_excluded searches by halves and needs this order.
        std::sort(_excluded.begin(), _excluded.end());
    }

    // Counts one produced occurrence; false once the master's or the feed's cap is reached.
    bool count_occurrence() {
        if (++_produced <= MAX_OCCURRENCES_PER_MASTER) {
            if (_context.take_occurrence(_texts.title))
                return true;
            _cut = true;
            return false;
        }
        _cut = true;
        // add_rdates may ask again after the rule has hit the cap; the flag keeps the warning to
        // one.
        if (!_capped) {
            diagnostic("Warning: Stopped expanding \"" + _texts.title.str() + "\" after " +
                       std::to_string(MAX_OCCURRENCES_PER_MASTER) + " occurrences");
            _capped = true;
        }
        return false;
    }

    // All-day masters fill _dates and timed ones _instants, never both. `local` is in seconds of
    // the master's zone and is ignored for all-day masters.
    void add_occurrence(long long local, const Date& date) {
        if (date < _window_first || date > _window_last)
            return;
        if (_start.is_date) {
            _dates.push_back(date);
        } else {
            _instants.push_back(_start.zone.to_utc(local));
        }
    }

    // The rule is taken by value because its UNTIL is cleared below, which must not reach the
    // component. The limit has to be read before that.
    void expand_rule(icalrecurrencetype rule) {
        if (rule.freq == ICAL_NO_RECURRENCE)
            throw ExpansionError("the rule has no frequency");
        const UntilLimit limit = until_limit(rule.until, _start, _context.own());
        // UNTIL is applied here, in the master's zone.
        rule.until = icaltime_null_time();
        if (!_start.is_date) {
            // The first instant after the window's last day. An earlier UNTIL shortens the span,
            // so a rule that ended long ago is not refused for the years since.
            const long long window_end =
                _start.zone.to_utc(local_seconds_of(add_days(_window_last, 1), 0, 0, 0));
            check_rule_is_bounded(
                rule, false, _start.utc(),
                limit.active && !limit.by_date ? std::min(limit.utc, window_end) : window_end);
        } else {
            // The times can be zero: an all-day rule that repeats more often than daily is refused
            // before they are used.
            check_rule_is_bounded(rule, true, 0, 0);
        }
        // A start at 09:30 gives 34200.
        const long long time_of_day =
            _start.is_date ? 0 : _start.local - local_seconds_of(_start.date, 0, 0, 0);
        // Receives the steps one by one; returning false ends the expansion. This relies on
        // ascending steps: the first one past UNTIL or past the window proves that the later ones
        // are out as well.
        const auto take = [&](const Date& date, long long seconds_of_day) {
            if (!count_occurrence())
                return false;
            const long long local =
                _start.is_date ? 0 : local_seconds_of(date, 0, 0, 0) + seconds_of_day;
            if (limit.active &&
                (limit.by_date ? date > limit.date : _start.zone.to_utc(local) > limit.utc)) {
                return false;
            }
            if (date > _window_last)
                return false;
            add_occurrence(local, date);
            return true;
        };
        // A daily rule from 2015 read for 2024 starts at 30 December 2023 instead of walking
        // through the years between. A series that begins within the window starts at DTSTART.
        const Date from =
            can_start_late(rule) && _window_first > _start.date ? _window_first : _start.date;
        if (has_fixed_day_steps(rule)) {
            // libical gets just the rules this branch declines. When it reports failure, the rule
            // is refused and the master falls back to a single event.
            for_each_fixed_day_step(rule, _start.date, time_of_day, from, take);
        } else if (!for_each_libical_step(rule, _start.date, time_of_day, _start.is_date, from,
                                          take)) {
            throw ExpansionError(std::string("the rule ") + icalrecurrencetype_as_string(&rule) +
                                 " cannot be expanded");
        }
    }

    void add_rdates() {
        for (icalproperty* rdate = icalcomponent_get_first_property(_master, ICAL_RDATE_PROPERTY);
             rdate; rdate = icalcomponent_get_next_property(_master, ICAL_RDATE_PROPERTY)) {
            // An unreadable RDATE is reported and passed over; reaching the cap ends the loop
            // instead. UNTIL plays no part here, since it limits the rule alone.
            TimeValue value;
            try {
                value = read_time_value(rdate, _context);
            } catch (const std::exception& error) {
                skipped_value(error.what());
                continue;
            }
            if (!count_occurrence())
                break;
            if (_start.is_date) {
                add_occurrence(0, value.date);
            } else if (value.is_date) {
                // A date alone takes DTSTART's time of day.
                const long long time_of_day = _start.local - local_seconds_of(_start.date, 0, 0, 0);
                add_occurrence(local_seconds_of(value.date, 0, 0, 0) + time_of_day, value.date);
            } else {
                // An RDATE may be written in another zone than DTSTART, so its instant is brought
                // to the master's local time, which add_occurrence expects.
                const long long local = _start.zone.to_local(value.utc());
                add_occurrence(local, date_of_local_seconds(local));
            }
        }
    }

    bool is_excluded(const Date& date) const {
        return std::binary_search(_excluded.begin(), _excluded.end(), date);
    }

    void make_records(long long length, std::vector<FeedRecord>& made) {
        const int year = _context.year();
        // Room for every occurrence at once, still growing geometrically over many masters.
        const size_t needed = made.size() + (_start.is_date ? _dates.size() : _instants.size());
        if (needed > made.capacity())
            made.reserve(std::max(needed, made.capacity() * 2));
        SeriesRecordMaker series(_texts, _context.source(), _start.is_date,
                                 _start.is_date ? _dates.size() : _instants.size());
        if (_start.is_date) {
            // An RDATE can repeat an occurrence of the rule. std::unique removes only neighbours,
            // so the sort has to come first.
            std::sort(_dates.begin(), _dates.end());
            _dates.erase(std::unique(_dates.begin(), _dates.end()), _dates.end());
            for (const Date& date : _dates) {
                if (date.year != year)
                    continue;
                // Counted before the exclusion test, so a series whose dates in this year are all
                // excluded is not reported as lying outside the year.
                ++_in_year;
                if (is_excluded(date))
                    continue;
                // A length of 3 from 1 May ends on 3 May; a length of 0 gives one day.
                const Date end = length != 0 ? add_days(date, length - 1) : date;
                made.push_back({series.all_day(date, end), _texts.uid, date, std::nullopt});
            }
            return;
        }
        std::sort(_instants.begin(), _instants.end());
        _instants.erase(std::unique(_instants.begin(), _instants.end()), _instants.end());
        const Zone& chosen = _context.chosen();
        const long long span = length != 0 ? length : DEFAULT_LENGTH_SECONDS;
        for (const long long utc : _instants) {
            // The year is judged in the chosen zone: 23:30 UTC on 31 December is already 1 January
            // in Berlin.
            const DateTime start = chosen.date_time_at(utc);
            if (start.date.year != year)
                continue;
            ++_in_year;
            // Exclusions and RECURRENCE-IDs are matched by the date in the master's zone, which
            // can differ from start.date. It is stored in the record for
            // apply_recurrence_exceptions.
            const Date own_date = date_of_local_seconds(_start.zone.to_local(utc));
            if (is_excluded(own_date))
                continue;
            // The length is added to the instant, so an event across a clock change keeps its
            // elapsed time.
            const DateTime end = chosen.date_time_at(utc + span);
            made.push_back({series.timed(start, end), _texts.uid, own_date, utc});
        }
    }

    icalcomponent* _master;
    // Both references must outlive the expansion.
    const EventTexts& _texts;
    const FeedContext& _context;
    TimeValue _start;
    MasterInfo _info;
    Date _window_first;
    Date _window_last;
    std::vector<Date> _excluded;
    std::vector<Date> _dates;
    std::vector<long long> _instants;
    int _produced = 0;
    bool _capped = false;
    bool _cut = false;
    size_t _in_year = 0;
};

// The records, among `positions`, that a RECURRENCE-ID naming a date replaces: every one of
// that date not replaced yet.
std::vector<size_t> occurrences_on(const std::vector<FeedRecord>& records,
                                   const std::vector<size_t>& positions, const Date& date) {
    std::vector<size_t> matched;
    for (const size_t position : positions) {
        const FeedRecord& record = records[position];
        if (!record.replaced && record.own_date == date)
            matched.push_back(position);
    }
    return matched;
}

// The records, among `positions`, that a RECURRENCE-ID naming an instant replaces: those that
// start at it. When none does (some producers write a time that no occurrence has), the one of
// `date` that starts nearest to it. A record already replaced still holds its instant, so a
// second replacement of it finds it and takes nothing.
std::vector<size_t> occurrences_at(const std::vector<FeedRecord>& records,
                                   const std::vector<size_t>& positions, long long instant,
                                   const Date& date) {
    std::vector<size_t> matched;
    bool taken = false;
    for (const size_t position : positions) {
        const FeedRecord& record = records[position];
        // An all-day record holds no instant and so never equals one.
        if (record.start_utc != instant)
            continue;
        taken = true;
        if (!record.replaced)
            matched.push_back(position);
    }
    if (taken)
        return matched;
    // For an instant of 10:00 with occurrences at 09:00 and 14:00 on that date, the distances are
    // 3600 and 14400 and the one at 09:00 is chosen. On a tie the earlier position stays.
    std::optional<size_t> nearest;
    long long nearest_distance = 0;
    for (const size_t position : occurrences_on(records, positions, date)) {
        const FeedRecord& record = records[position];
        const long long distance = record.start_utc ? std::llabs(*record.start_utc - instant) : 0;
        if (!nearest || distance < nearest_distance) {
            nearest = position;
            nearest_distance = distance;
        }
    }
    if (nearest)
        matched.push_back(*nearest);
    return matched;
}

}  // namespace

bool is_recurring(icalcomponent* event) {
    if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
        icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
        return true;
    }
    // A rule that libical could not read is gone from the properties but leaves its error. The
    // event still counts as recurring, so that the expansion can report the refused rule.
    for (const std::string& error : parse_errors(event)) {
        if (mentions(error, "in RRULE property"))
            return true;
    }
    return false;
}

// A missing and an unreadable DTSTART both give nullopt.
std::optional<MasterInfo> read_master_info(icalcomponent* event, const FeedContext& context) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        return std::nullopt;
    try {
        const TimeValue start = read_time_value(dtstart, context);
        return MasterInfo{start.is_date, start.zone};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void append_recurring_event(icalcomponent* master, const FeedContext& context,
                            std::vector<FeedRecord>& records) {
    FeedCounts& counts = context.counts();
    if (!icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY)) {
        ++counts.skipped_for(SkipReason::no_start);
        return;
    }
    const auto texts = read_event_texts(master);
    if (!texts) {
        ++counts.skipped_for(SkipReason::no_title);
        return;
    }
    // Marks where this master's records begin, so that the fallback can remove its records without
    // touching those of earlier masters.
    const size_t first = records.size();
    try {
        Expansion expansion(master, *texts, context);
        expansion.run(records);
        // A series cut short is reported as such even when it gave nothing in the year; it may not
        // have got that far.
        if (expansion.cut()) {
            ++counts.skipped_for(SkipReason::occurrence_limit);
        } else if (expansion.in_year() == 0) {
            ++counts.outside_year;
        }
    } catch (const ExpansionError& error) {
        diagnostic(std::string("Error expanding recurring rule: ") + error.what());
        ++counts.skipped_for(SkipReason::refused_rule);
        // When the event cannot be read as a single one either, no record is added and only the
        // refused rule is counted.
        if (auto single = parse_single_event(master, context)) {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
            records.push_back(std::move(*single));
        }
    } catch (const std::exception& error) {
        diagnostic(std::string("Error parsing recurring event: ") + error.what());
        ++counts.skipped_for(SkipReason::unreadable_date);
    }
}

std::vector<FeedRecord> parse_recurring_event(icalcomponent* master, const FeedContext& context) {
    std::vector<FeedRecord> made;
    append_recurring_event(master, context, made);
    return made;
}

std::vector<FeedRecord> apply_recurrence_exceptions(
    std::vector<FeedRecord> records, const std::vector<icalcomponent*>& replacements,
    const std::map<std::string, MasterInfo, std::less<>>& masters, const FeedContext& context) {
    if (replacements.empty())
        return records;
    // Positions stay valid through the loop because records are emptied in place and not erased
    // until the end.
    std::unordered_map<std::string, std::vector<size_t>> positions_by_uid;
    for (size_t i = 0; i < records.size(); ++i)
        positions_by_uid[records[i].uid.str()].push_back(i);

    for (icalcomponent* replacement : replacements) {
        try {
            const std::string uid = property_text(replacement, ICAL_UID_PROPERTY).value_or("");
            icalproperty* recurrence_id =
                icalcomponent_get_first_property(replacement, ICAL_RECURRENCEID_PROPERTY);
            if (!recurrence_id)
                throw std::runtime_error("RECURRENCE-ID is missing");
            const TimeValue value = read_time_value(recurrence_id, context);
            const auto master = masters.find(uid);
            // Without a known master, the date is the one written in the value, in the value's own
            // zone.
            Date replaced = value.date;
            if (master != masters.end()) {
                replaced = date_for_master(value, master->second);
            } else if (!value.is_date) {
                replaced = date_of_local_seconds(value.local);
            }
            const bool cancelled = icalcomponent_get_status(replacement) == ICAL_STATUS_CANCELLED;
            const auto positions = positions_by_uid.find(uid);
            if (positions == positions_by_uid.end())
                continue;
            // Instants can be compared only when both sides have a time; a date, or an all-day
            // master, is matched by date.
            const bool by_instant =
                !value.is_date && (master == masters.end() || !master->second.all_day);
            const std::vector<size_t> matched =
                by_instant ? occurrences_at(records, positions->second, value.utc(), replaced)
                           : occurrences_on(records, positions->second, replaced);
            // Every matched occurrence goes; the replacement comes once, in the first's place.
            for (const size_t position : matched) {
                // The emptied record keeps its date and instant, so that a later replacement of
                // the same occurrence recognises it as taken.
                FeedRecord& record = records[position];
                record.replaced = true;
                record.event = nullptr;
            }
            if (matched.empty())
                continue;
            if (cancelled) {
                // Counted once for each cancellation, even when a date matched several
                // occurrences.
                ++context.counts().skipped_for(SkipReason::cancelled);
                continue;
            }
            NoRecordCause cause{};
            if (auto moved = parse_single_event(replacement, context, &cause)) {
                // Only the event is exchanged: own_date and start_utc go on naming the original
                // occurrence.
                records[matched.front()].event = std::move(moved->event);
            } else {
                // The original occurrence stays removed although its replacement gave no record.
                count_no_record(context.counts(), cause);
            }
        } catch (const std::exception& error) {
            diagnostic(std::string("Error applying recurrence exception: ") + error.what());
            ++context.counts().skipped_for(SkipReason::unreadable_date);
        }
    }
    // Drops the cancelled occurrences, the failed replacements and the surplus matches of a date.
    std::erase_if(records, [](const FeedRecord& record) { return !record.event; });
    return records;
}

}  // namespace orvela
