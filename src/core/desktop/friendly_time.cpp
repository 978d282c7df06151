/*
 * Words the distance between two local times, and does the same for a stored sync time once
 * read_local_date_time has parsed it. The times are subtracted with no zone applied, so both must
 * come from the same wall clock; local_now supplies such a "now" from the clock's UTC instant.
 */
#include "core/desktop/friendly_time.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "core/desktop/local_date_time_text.h"

namespace orvela::desktop {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;

constexpr double MINUTE = 60;
constexpr double HOUR = 3600;
constexpr double DAY = 86400;
constexpr long long DAYS_BEFORE_DATE_FORM = 7;
constexpr std::array<std::string_view, 12> MONTHS = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};

std::string count_ago(long long count, std::string_view unit) {
    return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s") + " ago";
}

// "jan 5, 2025 at 3:07pm".
std::string date_form(LocalTime dt) {
    // floor, unlike a cast, rounds towards the earlier day, so a time before 1970 also gets a time
    // of day that is not negative.
    const auto day = std::chrono::floor<std::chrono::days>(dt);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{duration_cast<std::chrono::minutes>(dt - day)};
    const int hour = static_cast<int>(time.hours().count());
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char text[48];
    std::snprintf(text, sizeof text, "%s %u, %04d at %d:%02d%s",
                  MONTHS[static_cast<unsigned>(date.month()) - 1].data(),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()), hour12,
                  static_cast<int>(time.minutes().count()), hour < 12 ? "am" : "pm");
    return text;
}

}  // namespace

std::string format_friendly_time(LocalTime dt, LocalTime now) {
    const double seconds = duration<double>(now - dt).count();
    // A `dt` later than `now` gives a negative number and also ends here.
    if (seconds < MINUTE)
        return "Just now";
    if (seconds < HOUR)
        return count_ago(static_cast<long long>(seconds / MINUTE), "minute");
    if (seconds < DAY)
        return count_ago(static_cast<long long>(seconds / HOUR), "hour");
    // The casts drop the fraction: 172000 seconds is 1.99 days and reads "1 day ago".
    const auto days = static_cast<long long>(seconds / DAY);
    if (days < DAYS_BEFORE_DATE_FORM)
        return count_ago(days, "day");
    return date_form(dt);
}

std::string last_sync_text(const std::optional<ConfigValue>& stored_last_sync, LocalTime now) {
    if (!stored_last_sync || !stored_last_sync->is_string())
        return "Never";
    const std::optional<LocalTime> at = read_local_date_time(stored_last_sync->get<std::string>());
    return at ? format_friendly_time(*at, now) : "Never";
}

LocalTime local_now(const Clock& clock) {
    const auto instant = std::chrono::time_point_cast<std::chrono::microseconds>(clock.now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is the offset in force at that instant, east positive: with -18000, 20:07 UTC
    // becomes 15:07. Adding it to the instant keeps the microseconds, which std::tm cannot hold.
    return LocalTime{instant.time_since_epoch() + std::chrono::seconds(local.tm_gmtoff)};
}

}  // namespace orvela::desktop
