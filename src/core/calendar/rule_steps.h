// The wall-clock steps of an RRULE, counted in the master's own zone: libical's iterator for
// every rule, and plain date arithmetic for rules whose steps are a fixed number of days apart
// (libical's iterator costs about 1.4 µs per step, which an open daily series pays 365 times a
// year).
#pragma once

#include <libical/ical.h>

#include <functional>

#include "core/utils/date_utils.h"

namespace orvela {

// Takes one step: its date and its wall-clock seconds after midnight (0 for an all-day rule).
// Returns false to stop.
using RuleStepVisitor = std::function<bool(const Date& date, long long seconds_of_day)>;

// Whether a BY part of a rule (rule.by_day, rule.by_month, ...) holds any value.
bool has_rule_part(const short* values);

// Whether some month of BYMONTH has a day of BYMONTHDAY (February 30 never comes). libical
// searches for centuries for days that never come.
bool month_days_can_occur(const icalrecurrencetype& rule);

// Whether the steps of a rule are a fixed number of days apart from DTSTART on: DAILY or
// WEEKLY with no BY parts, no COUNT, no UNTIL and the Gregorian calendar. UNTIL is left to the
// caller, who applies it in the master's zone.
bool has_fixed_day_steps(const icalrecurrencetype& rule);

// The steps of a rule with fixed day steps, from the first on or after `from`, ascending.
void for_each_fixed_day_step(const icalrecurrencetype& rule, const Date& start,
                             long long seconds_of_day, const Date& from,
                             const RuleStepVisitor& visit);

// The steps libical's iterator gives for a rule started at `start` (at `seconds_of_day` unless
// `all_day`), ascending. A `from` after `start` skips straight to it, which is exact only for
// rules without COUNT of DAILY or coarser frequency without BYWEEKNO. Returns false when libical
// cannot run the rule. A step on an invalid date ends the steps.
bool for_each_libical_step(const icalrecurrencetype& rule, const Date& start,
                           long long seconds_of_day, bool all_day, const Date& from,
                           const RuleStepVisitor& visit);

}  // namespace orvela
