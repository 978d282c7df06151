// Recurring events: a master's RRULE and RDATE expanded in the master's own zone, EXDATE
// applied, occurrences converted to the planner's zone; then the RECURRENCE-ID replacements.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/calendar/event_parser.h"

namespace orvela {

// Expansion of one master stops after this many occurrences.
inline constexpr int MAX_OCCURRENCES_PER_MASTER = 100000;

// What a replacement needs of its master: the zone its dates are counted in.
struct MasterInfo {
    bool all_day = false;
    Zone zone = Zone::utc();
};

// The master's zone and kind, read from its DTSTART; nullopt when DTSTART cannot be read.
std::optional<MasterInfo> read_master_info(icalcomponent* event, const FeedContext& context);

// Whether a VEVENT is expanded as a series: it has an RRULE or RDATE, or an RRULE that libical
// dropped because it could not read it.
bool is_recurring(icalcomponent* event);

// One record per occurrence that starts in the year, ascending. Never throws: an RRULE that
// cannot be expanded writes "Error expanding recurring rule: ..." and the master is read as a
// single event; other failures write "Error parsing recurring event: ...".
std::vector<FeedRecord> parse_recurring_event(icalcomponent* master, const FeedContext& context);
// The same records appended to `records`.
void append_recurring_event(icalcomponent* master, const FeedContext& context,
                            std::vector<FeedRecord>& records);

// Applies the RECURRENCE-ID components, in order: each takes out the occurrence of its UID it
// names and puts its own record in its place, or nothing when it is cancelled. A date-time
// names the occurrence that starts at that instant, else the nearest one of its date in the
// master's zone; a date (and any value for an all-day master) names the occurrences of that
// date. An occurrence already replaced is not taken again. A replacement that fails writes
// "Error applying recurrence exception: ..." and is skipped.
std::vector<FeedRecord> apply_recurrence_exceptions(
    std::vector<FeedRecord> records, const std::vector<icalcomponent*>& replacements,
    const std::map<std::string, MasterInfo, std::less<>>& masters, const FeedContext& context);

}  // namespace orvela
