#include "core/calendar/rule_steps.h"

#include <cstdlib>

#include "core/calendar/ical.h"

namespace orvela {

namespace {

// The wall clock given to libical. It is marked UTC: libical then counts in a zone without
// offset changes, as it would for a floating time, at about half the cost (a floating time
// makes it compute every step in an unknown zone).
icaltimetype libical_time(const Date& date, long long seconds_of_day, bool all_day) {
    icaltimetype time = icaltime_null_time();
    time.zone = icaltimezone_get_utc_timezone();
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    time.is_date = all_day ? 1 : 0;
    if (!all_day) {
        time.hour = static_cast<int>(seconds_of_day / 3600);
        time.minute = static_cast<int>(seconds_of_day % 3600 / 60);
        time.second = static_cast<int>(seconds_of_day % 60);
    }
    return time;
}

// Where libical's iterator may skip to for steps on or after `from`. A WEEKLY rule with an
// INTERVAL loses its phase when skipped to a day just after its start; it is skipped to the
// last day a whole number of periods after the start instead, which has the start's phase.
Date skip_target(const icalrecurrencetype& rule, const Date& start, const Date& from) {
    if (rule.freq != ICAL_WEEKLY_RECURRENCE || rule.interval <= 1)
        return from;
    const long long period = 7LL * rule.interval;
    return add_days(start, days_between(start, from) / period * period);
}

}  // namespace

bool has_rule_part(const short* values) {
    return values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

bool month_days_can_occur(const icalrecurrencetype& rule) {
    if (!has_rule_part(rule.by_month_day))
        return true;
    for (int m = 0; m < ICAL_BY_MONTH_SIZE && (m == 0 || has_rule_part(rule.by_month + m)); ++m) {
        const int month =
            has_rule_part(rule.by_month) ? icalrecurrencetype_month_month(rule.by_month[m]) : 0;
        for (int candidate = 1; candidate <= 12; ++candidate) {
            if (month != 0 && month != candidate)
                continue;
            const int longest = candidate == 2 ? 29 : days_in_month(2024, candidate);
            for (int d = 0; d < ICAL_BY_MONTHDAY_SIZE && has_rule_part(rule.by_month_day + d);
                 ++d) {
                const int day = rule.by_month_day[d];
                if (day != 0 && std::abs(day) <= longest)
                    return true;
            }
        }
    }
    return false;
}

bool has_fixed_day_steps(const icalrecurrencetype& rule) {
    if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE)
        return false;
    if (rule.interval < 1 || rule.count != 0 || !icaltime_is_null_time(rule.until))
        return false;
    if (rule.rscale != nullptr && *rule.rscale != '\0')
        return false;
    return !has_rule_part(rule.by_second) && !has_rule_part(rule.by_minute) &&
           !has_rule_part(rule.by_hour) && !has_rule_part(rule.by_day) &&
           !has_rule_part(rule.by_month_day) && !has_rule_part(rule.by_year_day) &&
           !has_rule_part(rule.by_week_no) && !has_rule_part(rule.by_month) &&
           !has_rule_part(rule.by_set_pos);
}

void for_each_fixed_day_step(const icalrecurrencetype& rule, const Date& start,
                             long long seconds_of_day, const Date& from,
                             const RuleStepVisitor& visit) {
    const long long step = rule.interval * (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7LL : 1LL);
    Date date = start;
    if (const long long ahead = days_between(start, from); ahead > 0)
        date = add_days(start, (ahead + step - 1) / step * step);
    while (visit(date, seconds_of_day))
        date = add_days(date, step);
}

bool for_each_libical_step(const icalrecurrencetype& rule, const Date& start,
                           long long seconds_of_day, bool all_day, const Date& from,
                           const RuleStepVisitor& visit) {
    IcalRecurIteratorPtr iterator(
        icalrecur_iterator_new(rule, libical_time(start, seconds_of_day, all_day)));
    if (!iterator)
        return false;
    if (from > start &&
        !icalrecur_iterator_set_start(iterator.get(),
                                      libical_time(skip_target(rule, start, from), 0, all_day))) {
        // Refused: count from the start instead.
        iterator.reset(icalrecur_iterator_new(rule, libical_time(start, seconds_of_day, all_day)));
        if (!iterator)
            return false;
    }
    while (true) {
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next) || !is_valid_date(next.year, next.month, next.day))
            return true;
        const long long time_of_day =
            all_day ? 0 : next.hour * 3600LL + next.minute * 60 + next.second;
        if (!visit(Date{next.year, next.month, next.day}, time_of_day))
            return true;
    }
}

}  // namespace orvela
