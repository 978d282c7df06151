/*
 * Checks the texts that tell the user when something last happened, from a LocalTime difference up
 * to the value kept in the settings. format_friendly_time is tested alone first, then
 * last_sync_text, which parses the stored value and answers "Never" when it can't. The last two
 * tests tie this to the store and to local_now, which must agree on local wall-clock time for the
 * differences to be right.
 */
#include "core/desktop/friendly_time.h"

#include <gtest/gtest.h>

#include "core/config/config_manager.h"
#include "desktop_fixture.h"

namespace orvela::testing {
namespace {

using namespace std::chrono;
using desktop::LocalTime;

LocalTime at(year_month_day date, int hour, int minute, int second = 0) {
    return LocalTime{local_days{date}.time_since_epoch() + hours(hour) + minutes(minute) +
                     seconds(second)};
}

const LocalTime NOW = at(2025y / January / 20, 16, 7);

// Units are cut off, not rounded: 119 seconds are 1 minute and 86399 seconds are 23 hours. From 7
// days on the date form takes over, so NOW - 7 days gives jan 13 at the same 4:07pm.
TEST(FriendlyTime, HowLongAgo) {
    const std::pair<microseconds, std::string> cases[] = {
        {seconds(0), "Just now"},
        {seconds(59), "Just now"},
        {seconds(59) + microseconds(999999), "Just now"},
        {seconds(60), "1 minute ago"},
        {seconds(119), "1 minute ago"},
        {seconds(120), "2 minutes ago"},
        {seconds(3599), "59 minutes ago"},
        {seconds(3600), "1 hour ago"},
        {hours(2), "2 hours ago"},
        {seconds(86399), "23 hours ago"},
        {seconds(86400), "1 day ago"},
        {days(2), "2 days ago"},
        {days(6) + hours(23), "6 days ago"},
        {days(7), "jan 13, 2025 at 4:07pm"},
        // A time in the future.
        {-hours(1), "Just now"},
        {-days(30), "Just now"},
    };
    for (const auto& [ago, text] : cases)
        EXPECT_EQ(desktop::format_friendly_time(NOW - ago, NOW), text) << ago.count();
}

// Each date lies more than 7 days before NOW, so none gets the relative form. Hour 0 reads as
// 12am, hour 12 as 12pm, and the year is padded to four digits.
TEST(FriendlyTime, DateForm) {
    const std::pair<LocalTime, std::string> cases[] = {
        {at(2025y / January / 5, 15, 7), "jan 5, 2025 at 3:07pm"},
        {at(2024y / December / 12, 0, 30), "dec 12, 2024 at 12:30am"},
        {at(2024y / December / 12, 12, 0), "dec 12, 2024 at 12:00pm"},
        {at(2024y / May / 1, 9, 5), "may 1, 2024 at 9:05am"},
        {at(2024y / October / 31, 23, 59, 59), "oct 31, 2024 at 11:59pm"},
        {at(999y / February / 28, 1, 1), "feb 28, 0999 at 1:01am"},
    };
    for (const auto& [dt, text] : cases)
        EXPECT_EQ(desktop::format_friendly_time(dt, NOW), text);
}

// Stored texts are local times without a zone, so a `Z` or an offset makes them unreadable instead
// of being converted. Seconds may be left out and a fraction may have up to six digits; seven are
// refused, as are impossible dates, trailing characters and values that aren't text.
TEST(LastSync, StoredTexts) {
    const LocalTime now = at(2025y / January / 5, 16, 7);
    const std::pair<std::optional<ConfigValue>, std::string> cases[] = {
        // The fraction counts: 3599.88 seconds are still minutes.
        {ConfigValue("2025-01-05T15:07:00.123456"), "59 minutes ago"},
        {ConfigValue("2025-01-05T15:07:00.1"), "59 minutes ago"},
        {ConfigValue("2025-01-05T15:07:00"), "1 hour ago"},
        {ConfigValue("2025-01-05T15:07"), "1 hour ago"},
        {ConfigValue("2025-01-05 15:07"), "1 hour ago"},
        {ConfigValue("2024-12-12T00:30:00"), "dec 12, 2024 at 12:30am"},
        {ConfigValue("2025-01-05T15:07:00+01:00"), "Never"},
        {ConfigValue("2025-01-05T15:07:00Z"), "Never"},
        {ConfigValue("2025-01-05 15:07:00x"), "Never"},
        {ConfigValue("2025-02-30T10:00:00"), "Never"},
        {ConfigValue("2025-01-05T25:00:00"), "Never"},
        {ConfigValue("2025-01-05T15:07:00.1234567"), "Never"},
        {ConfigValue("2025-1-5 15:07"), "Never"},
        {ConfigValue("0000-01-05 15:07"), "Never"},
        {ConfigValue("yesterday"), "Never"},
        {ConfigValue(""), "Never"},
        {ConfigValue(nullptr), "Never"},
        {ConfigValue(20250105), "Never"},
        {std::nullopt, "Never"},
    };
    for (const auto& [stored, text] : cases)
        EXPECT_EQ(desktop::last_sync_text(stored, now), text) << (stored ? stored->dump() : "-");
}

// What the store writes after a sync reads back as the moment it was written.
TEST(LastSync, ReadsWhatTheStoreWrites) {
    // Set before the store writes, because the written text and local_now both depend on the local
    // zone. In March 2026 New York is 5 hours behind UTC on this day, so a mix-up of the two would
    // show in the later expectations.
    const ScopedEnv zone{"TZ", "America/New_York"};
    const TempHome home;
    for (const auto written : {fixed_now(), fixed_now() + microseconds(250000)}) {
        const auto clock = std::make_shared<ManualClock>(written);
        ConfigManager config(std::nullopt, nullptr, clock);
        config.update_last_sync();
        // A second ConfigManager reads the value, so it has to survive being stored and opened
        // again.
        const auto stored = ConfigManager(std::nullopt, nullptr, clock).get("last_sync");
        const LocalTime now = desktop::local_now(*clock);
        EXPECT_EQ(desktop::last_sync_text(stored, now), "Just now");
        EXPECT_EQ(desktop::last_sync_text(stored, now + minutes(5)), "5 minutes ago");
        EXPECT_EQ(desktop::last_sync_text(stored, now + seconds(3599)), "59 minutes ago");
    }
}

// Covers both halves of the year: winter adds 1 hour and keeps the microseconds, summer adds 2,
// which moves 23:00 on July 1 to 01:00 on July 2.
TEST(LocalNow, TheClockOnTheLocalWallClock) {
    const ScopedEnv zone{"TZ", "Europe/Berlin"};
    const std::pair<sys_time<microseconds>, LocalTime> cases[] = {
        {sys_days{2026y / March / 5} + hours(9) + microseconds(123456),
         LocalTime{local_days{2026y / March / 5}.time_since_epoch() + hours(10) +
                   microseconds(123456)}},
        {sys_days{2026y / July / 1} + hours(23), at(2026y / July / 2, 1, 0)},
    };
    for (const auto& [instant, local] : cases)
        EXPECT_EQ(desktop::local_now(ManualClock(instant)), local);
}

}  // namespace
}  // namespace orvela::testing
