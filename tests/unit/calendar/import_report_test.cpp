// The counts that tell what became of a feed's events: real-shaped feeds whose counts follow
// from reading them, and the cases where one event could be counted twice or not at all.
#include <gtest/gtest.h>

#include <map>

#include "core/calendar/feed_reader.h"
#include "feed_test_support.h"

namespace orvela {
namespace {

using testing::calendar;

// FeedCounts as a test compares it: reasons and fallbacks as text, zeros left out.
struct Counts {
    size_t read = 0;
    size_t series = 0;
    size_t changes = 0;
    size_t records = 0;
    size_t outside_year = 0;
    std::map<std::string, size_t> skipped;
    std::vector<std::string> fallbacks;  // "TZID -> zone (how)"
    std::string floating_zone;

    bool operator==(const Counts&) const = default;
};

Counts counts_of(const FeedCounts& feed) {
    Counts counts{feed.events_read,
                  feed.series,
                  feed.occurrence_changes,
                  feed.records,
                  feed.outside_year,
                  {},
                  {},
                  feed.floating_zone};
    for (size_t i = 0; i < SKIP_REASON_COUNT; ++i) {
        if (feed.skipped[i] != 0)
            counts.skipped[std::string(skip_reason_text(static_cast<SkipReason>(i)))] =
                feed.skipped[i];
    }
    for (const ZoneFallback& fallback : feed.zone_fallbacks) {
        counts.fallbacks.push_back(fallback.tzid + " -> " + fallback.zone + " (" +
                                   std::string(zone_fallback_text(fallback.kind)) + ")");
    }
    return counts;
}

void PrintTo(const Counts& c, std::ostream* out) {
    *out << "read " << c.read << ", series " << c.series << ", changes " << c.changes
         << ", records " << c.records << ", outside " << c.outside_year << ", skipped {";
    for (const auto& [reason, count] : c.skipped)
        *out << reason << ": " << count << "; ";
    *out << "}, fallbacks {";
    for (const auto& fallback : c.fallbacks)
        *out << fallback << "; ";
    *out << "}, floating " << c.floating_zone;
}

struct ReportCase {
    std::string name;
    std::string fixture;  // a file of tests/data/calendar, or "" for `body`
    std::string body;     // VEVENTs, wrapped by testing::calendar
    std::string zone;
    int year;
    Counts expected;
    std::string calendar_properties = "";
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class FeedCountsOf : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FeedCountsOf, FollowWhatTheFeedHolds) {
    const ReportCase& c = GetParam();
    const std::string data =
        c.fixture.empty() ? calendar(c.body, c.calendar_properties) : testing::fixture(c.fixture);
    testing::DiagnosticCapture quiet;
    FeedCounts feed;
    const EventList events = read_calendar_data(data, c.zone, c.year, "s", &feed);
    EXPECT_EQ(counts_of(feed), c.expected);
    EXPECT_EQ(feed.records, events.size());
}

const std::string WEEKLY_MASTER =
    "BEGIN:VEVENT\nUID:w\nSUMMARY:Weekly\nDTSTART:20241223T090000Z\nRRULE:FREQ=WEEKLY;COUNT=3\n"
    "END:VEVENT\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FeedCountsOf,
    ::testing::Values(
        // Planning: 03-31, 04-07 (moved), 04-14 excluded, 04-21 cancelled; Launch; Holiday.
        ReportCase{"google_with_calendar_zone",
                   "google.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {5, 1, 2, 4, 0, {{"cancelled", 1}}, {}, "America/Los_Angeles"}},
        // Team sync: 03-17, 03-31 (moved to 04-01), 04-07 (03-24 excluded); Office closed;
        // Standup notes 05-05 and 05-07 (05-06 excluded). Every TZID has its VTIMEZONE.
        ReportCase{"exchange_with_its_windows_zone_defined",
                   "outlook_exchange.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {4, 2, 1, 6, 0, {}, {}, "Europe/Berlin"}},
        ReportCase{"exchange_windows_and_display_names_without_definitions",
                   "exchange_without_vtimezone.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {4,
                    1,
                    0,
                    6,
                    0,
                    {},
                    {"Pacific Standard Time -> America/Los_Angeles (Windows name)",
                     "(UTC-05:00) Eastern Time (US & Canada) -> America/New_York (display name)",
                     "(UTC+10:00) Canberra, Melbourne, Sydney -> Australia/Canberra (display "
                     "name)",
                     "GMT+0530 -> UTC+05:30 (offset)"},
                    "Europe/Berlin"}},
        // Two events share one unknown TZID: it is listed once.
        ReportCase{"unknown_tzid_is_read_as_local_time",
                   "unknown_tzid.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {2,
                    0,
                    0,
                    2,
                    0,
                    {},
                    {"Customized Time Zone -> Europe/Berlin (unknown)"},
                    "Europe/Berlin"}},
        ReportCase{"unknown_tzid_takes_the_calendar_zone",
                   "",
                   "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART;TZID=Office:20250310T090000\n"
                   "END:VEVENT\nBEGIN:VEVENT\nUID:b\nSUMMARY:B\n"
                   "DTSTART;TZID=Office:20250311T090000\nEND:VEVENT\n",
                   "Europe/Berlin",
                   2025,
                   {2, 0, 0, 2, 0, {}, {"Office -> Asia/Tokyo (unknown)"}, "Asia/Tokyo"},
                   "X-WR-TIMEZONE:Asia/Tokyo\n"},
        ReportCase{"thunderbird_prefixed_tzid",
                   "thunderbird.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {2,
                    1,
                    0,
                    2,
                    0,
                    {},
                    {"/mozilla.org/20050126_1/Europe/Berlin -> Europe/Berlin (prefixed name)"},
                    "Europe/Berlin"}},
        ReportCase{"zimbra_display_name_defined_by_the_feed_is_no_fallback",
                   "zimbra.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {1, 1, 0, 4, 0, {}, {}, "Europe/Berlin"}},
        ReportCase{"events_of_another_year",
                   "nextcloud.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {2, 0, 0, 0, 2, {}, {}, "Europe/Berlin"}},
        ReportCase{"series_of_another_year",
                   "exchange_all_day_until.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {1, 1, 0, 0, 1, {}, {}, "Europe/Berlin"}},
        // Training (unreadable rule) once at its start; Founding day (rule that never
        // occurs) refused and its start is in 2024; Board meeting 01-06, 03-03, 05-05,
        // 06-02 with 02-03 cancelled and 04-07 moved into 2026; Cup final on 31 February;
        // Season dinner ending on a date; an event without DTSTART, one without title; the
        // closing party of 2024; Tournament.
        ReportCase{"club_feed_with_broken_rules_and_dates",
                   "club_broken_rules.ics",
                   "",
                   "Europe/Berlin",
                   2025,
                   {11,
                    3,
                    2,
                    6,
                    2,
                    {{"no start", 1},
                     {"no title", 1},
                     {"unreadable date", 2},
                     {"refused rule", 2},
                     {"cancelled", 1}},
                    {},
                    "Europe/Amsterdam"}},
        // Tick 0 and 1 stop at the limit of one series, Tick 2 at the feed's; the rest get
        // none; the single event still comes.
        ReportCase{"series_cut_at_the_occurrence_limits",
                   "hostile_secondly.ics",
                   "",
                   "UTC",
                   2025,
                   {11, 10, 0, 200001, 0, {{"occurrence limit", 10}}, {}, "UTC"}},
        ReportCase{"series_whose_occurrences_of_the_year_are_all_excluded_is_in_the_year",
                   "",
                   "BEGIN:VEVENT\nUID:x\nSUMMARY:Excluded\nDTSTART;VALUE=DATE:20250310\n"
                   "RRULE:FREQ=DAILY;COUNT=2\nEXDATE;VALUE=DATE:20250310,20250311\nEND:VEVENT\n",
                   "UTC",
                   2025,
                   {1, 1, 0, 0, 0, {}, {}, "UTC"}},
        // Weekly on 2024-12-23, 12-30 and 2025-01-06: the cancellation of 12-30 takes nothing
        // out of 2025.
        ReportCase{"cancelling_an_occurrence_of_another_year_is_not_a_skip",
                   "",
                   WEEKLY_MASTER +
                       "BEGIN:VEVENT\nUID:w\nSUMMARY:Weekly\nRECURRENCE-ID:20241230T090000Z\n"
                       "DTSTART:20241230T090000Z\nSTATUS:CANCELLED\nEND:VEVENT\n",
                   "UTC",
                   2025,
                   {2, 1, 1, 1, 0, {}, {}, "UTC"}},
        // The same feed in 2024: the cancellation takes out the second occurrence.
        ReportCase{"cancelling_an_occurrence_of_the_year",
                   "",
                   WEEKLY_MASTER +
                       "BEGIN:VEVENT\nUID:w\nSUMMARY:Weekly\nRECURRENCE-ID:20241230T090000Z\n"
                       "DTSTART:20241230T090000Z\nSTATUS:CANCELLED\nEND:VEVENT\n",
                   "UTC",
                   2024,
                   {2, 1, 1, 1, 0, {{"cancelled", 1}}, {}, "UTC"}},
        // A moved occurrence that cannot be read: the occurrence goes, and says why.
        ReportCase{"moved_occurrence_with_an_unreadable_start",
                   "",
                   WEEKLY_MASTER +
                       "BEGIN:VEVENT\nUID:w\nSUMMARY:Weekly\nRECURRENCE-ID:20241230T090000Z\n"
                       "DTSTART:20241331T090000Z\nEND:VEVENT\n",
                   "UTC",
                   2024,
                   {2, 1, 1, 1, 0, {{"unreadable date", 1}}, {}, "UTC"}}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace orvela
