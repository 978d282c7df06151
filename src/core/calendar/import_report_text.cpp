/*
 * Renders an import report as indented text, source by source in the report's order. Each block
 * starts with the source and its outcome; a source read now then gets its feed counts, the others
 * their error and the number of cached records. Text that comes from the caller, the feed or an
 * error message passes through shown() before it is appended.
 */
#include "core/calendar/import_report_text.h"

#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// Credentials are masked first, while the address still has the form it was given in; the terminal
// filter then works on the masked text.
std::string shown(std::string_view text) {
    return safe_for_terminal(mask_credentials(text));
}

std::string outcome_line(const SourceImport& source) {
    switch (source.outcome) {
        case SourceOutcome::loaded:
            return "read from the source";
        case SourceOutcome::from_cache:
            return "the source failed; its cache stood in";
        case SourceOutcome::failed:
            return "the source failed and has no fresh cache";
    }
    return "";
}

void append_feed_counts(std::string& text, const FeedCounts& feed) {
    text += "  events read: " + std::to_string(feed.events_read) + " (series " +
            std::to_string(feed.series) + ", changes to occurrences " +
            std::to_string(feed.occurrence_changes) + ")\n";
    text += "  occurrences made: " + std::to_string(feed.records) + "\n";
    text += "  outside the year: " + std::to_string(feed.outside_year) + "\n";
    text += "  skipped: " + std::to_string(feed.skipped_total());
    // Collected apart from the total so that the brackets appear only when some reason has a
    // count.
    std::string reasons;
    // The index doubles as the enumerator's value, so SKIP_REASON_COUNT has to match SkipReason.
    // Counts of 1 at indexes 2 and 4 give "unreadable date 1, cancelled 1".
    for (size_t i = 0; i < SKIP_REASON_COUNT; ++i) {
        if (feed.skipped[i] == 0)
            continue;
        if (!reasons.empty())
            reasons += ", ";
        reasons += std::string(skip_reason_text(static_cast<SkipReason>(i))) + " " +
                   std::to_string(feed.skipped[i]);
    }
    if (!reasons.empty())
        text += " (" + reasons + ")";
    text += "\n";
    text += "  times without a zone: " + shown(feed.floating_zone) + "\n";
    text += "  time zones by fallback: " + std::to_string(feed.zone_fallbacks.size()) + "\n";
    for (const ZoneFallback& fallback : feed.zone_fallbacks) {
        text += "    \"" + shown(fallback.tzid) + "\" -> " + shown(fallback.zone) + " (" +
                std::string(zone_fallback_text(fallback.kind)) + ")\n";
    }
}

}  // namespace

std::string import_report_text(const ImportReport& report) {
    std::string text;
    const std::string count = std::to_string(report.sources.size());
    for (size_t i = 0; i < report.sources.size(); ++i) {
        const SourceImport& source = report.sources[i];
        text += "calendar " + std::to_string(i + 1) + " of " + count + ": " + shown(source.source) +
                "\n";
        text += "  result: " + outcome_line(source) + "\n";
        // failed() is also true when the cache stood in, so such a source shows both its error and
        // its cached records.
        if (source.failed())
            text += "  error: " + shown(source.error) + "\n";
        if (source.outcome == SourceOutcome::loaded) {
            append_feed_counts(text, source.feed);
        } else {
            text += "  occurrences from the cache: " + std::to_string(source.records) + "\n";
        }
    }
    return text;
}

}  // namespace orvela
