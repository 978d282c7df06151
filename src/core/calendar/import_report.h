// What loading the calendar sources did with their events, per source: how many were read and
// made into records, which were left out and why, which time zones were only guessed, and
// whether the cache stood in. It answers "why is my event missing?" without a second parse:
// the reading of a feed counts as it goes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvela {

// Why an event of a feed gave no record (or, for a refused rule, only its first one).
enum class SkipReason {
    no_start,          // no DTSTART
    no_title,          // no SUMMARY, or an empty one
    unreadable_date,   // a date or time that cannot be used (also a DTEND of another kind)
    refused_rule,      // a rule that cannot be expanded: the event is read once, at its start
    cancelled,         // an occurrence of the year taken out by a cancellation
    occurrence_limit,  // a series cut short by the limit of occurrences
};
inline constexpr size_t SKIP_REASON_COUNT = 6;
// "no start", "unreadable date"...
std::string_view skip_reason_text(SkipReason reason);

// How a TZID that names no zone of the feed and no IANA zone was read.
enum class ZoneFallbackKind {
    windows_name,   // a Windows zone name ("W. Europe Standard Time")
    prefixed_name,  // an IANA name after a prefix ("/mozilla.org/20050126_1/Europe/Berlin")
    display_name,   // an offset with a place that names a zone ("(UTC+01:00) Amsterdam, Berlin")
    offset,         // a stated offset read as that fixed offset ("GMT+0530")
    unknown,        // nothing matched: its times are read as local times of the feed
};
// "Windows name", "display name", "unknown"...
std::string_view zone_fallback_text(ZoneFallbackKind kind);

struct ZoneFallback {
    std::string tzid;  // as the feed wrote it
    ZoneFallbackKind kind = ZoneFallbackKind::unknown;
    std::string zone;  // the zone it was read as ("Europe/Berlin", "UTC+05:30")

    bool operator==(const ZoneFallback&) const = default;
};

// What reading one feed's data found. A refused rule counts as skipped and may still give its
// one record; a change to an occurrence that was not made (or not changed) counts only as read.
struct FeedCounts {
    size_t events_read = 0;         // VEVENT components, changes to occurrences included
    size_t series = 0;              // of them, recurring events
    size_t occurrence_changes = 0;  // of them, moved or cancelled occurrences (RECURRENCE-ID)
    size_t records = 0;             // records made: single events and occurrences of the year
    size_t outside_year = 0;        // single events, series and moved occurrences not in the year
    std::array<size_t, SKIP_REASON_COUNT> skipped{};
    // The zone in which times without a zone are read (X-WR-TIMEZONE, else the planner's).
    std::string floating_zone;
    // One entry per TZID read by a fallback, in the order first met.
    std::vector<ZoneFallback> zone_fallbacks;

    size_t& skipped_for(SkipReason reason) { return skipped[static_cast<size_t>(reason)]; }
    size_t skipped_for(SkipReason reason) const { return skipped[static_cast<size_t>(reason)]; }
    size_t skipped_total() const;
};

// Where a source's records came from.
enum class SourceOutcome {
    loaded,      // read now
    from_cache,  // the source failed; its fresh cache stood in
    failed,      // the source failed and had no fresh cache: no records
};

struct SourceImport {
    std::string source;  // as the caller gave it
    SourceOutcome outcome = SourceOutcome::failed;
    // Why the source failed (outcomes from_cache and failed).
    std::string error;
    // Records the source gave: those read now, or those of the cache.
    size_t records = 0;
    // The reading of the data (outcome loaded only; zeros otherwise).
    FeedCounts feed;

    bool cache_used() const { return outcome == SourceOutcome::from_cache; }
    bool failed() const { return outcome != SourceOutcome::loaded; }
};

// One entry per source asked for, in the caller's order (a source listed twice is twice).
struct ImportReport {
    std::vector<SourceImport> sources;
};

}  // namespace orvela
