/*
 * Gives the skip reasons and zone fallbacks their fixed wording and adds up a feed's skip
 * counters.
 */
#include "core/calendar/import_report.h"

#include <numeric>

namespace orvela {

std::string_view skip_reason_text(SkipReason reason) {
    switch (reason) {
        case SkipReason::no_start:
            return "no start";
        case SkipReason::no_title:
            return "no title";
        case SkipReason::unreadable_date:
            return "unreadable date";
        case SkipReason::refused_rule:
            return "refused rule";
        case SkipReason::cancelled:
            return "cancelled";
        case SkipReason::occurrence_limit:
            return "occurrence limit";
    }
    // Reached just by a value outside the enumeration. With no default label in the switch, a
    // compiler can warn when a new enumerator lacks its text.
    return "other";
}

std::string_view zone_fallback_text(ZoneFallbackKind kind) {
    switch (kind) {
        case ZoneFallbackKind::windows_name:
            return "Windows name";
        case ZoneFallbackKind::prefixed_name:
            return "prefixed name";
        case ZoneFallbackKind::display_name:
            return "display name";
        case ZoneFallbackKind::offset:
            return "offset";
        case ZoneFallbackKind::unknown:
            return "unknown";
    }
    return "other";
}

size_t FeedCounts::skipped_total() const {
    // The start value sets the type of the sum: a plain 0 would add up in int.
    return std::accumulate(skipped.begin(), skipped.end(), size_t{0});
}

}  // namespace orvela
