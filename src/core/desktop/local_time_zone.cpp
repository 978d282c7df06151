/*
 * Picks a zone name in up to three steps: the name in the /etc/localtime link if it is listed,
 * else the table entry for the standard offset, else the fallback. get_local_timezone gathers the
 * link and the offset from the system, and local_time_zone_from decides from those two values
 * alone. A real zone that is not listed goes on to the offset step, so a link to Europe/Rome with
 * offset 1 ends as Europe/Paris.
 */
#include "core/desktop/local_time_zone.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <utility>

namespace orvela::desktop {

namespace {

constexpr std::string_view FALLBACK_ZONE = "America/New_York";
constexpr std::string_view ZONEINFO = "zoneinfo/";

// The zones taken straight from /etc/localtime's link.
constexpr std::array<std::string_view, 15> KNOWN_ZONES = {
    "America/New_York",  "America/Chicago",   "America/Denver",   "America/Los_Angeles",
    "America/Phoenix",   "America/Anchorage", "Pacific/Honolulu", "America/Toronto",
    "America/Vancouver", "America/Edmonton",  "Europe/London",    "Europe/Paris",
    "Europe/Berlin",     "Asia/Tokyo",        "Australia/Sydney"};

// Standard offsets in whole hours and the zone each stands for.
constexpr std::array<std::pair<int, std::string_view>, 12> ZONES_BY_OFFSET = {{
    {-10, "Pacific/Honolulu"},
    {-9, "America/Anchorage"},
    {-8, "America/Los_Angeles"},
    {-7, "America/Denver"},
    {-6, "America/Chicago"},
    {-5, "America/New_York"},
    {0, "Europe/London"},
    {1, "Europe/Paris"},
    {2, "Europe/Athens"},
    {8, "Asia/Shanghai"},
    {9, "Asia/Tokyo"},
    {10, "Australia/Sydney"},
}};

std::optional<std::string_view> zone_in_link(const std::string& link_target) {
    // The name is what follows the last "zoneinfo/": "/usr/share/zoneinfo/Asia/Tokyo" gives
    // "Asia/Tokyo".
    const auto found = link_target.rfind(ZONEINFO);
    if (found == std::string::npos)
        return std::nullopt;
    const std::string_view zone = std::string_view(link_target).substr(found + ZONEINFO.size());
    if (std::find(KNOWN_ZONES.begin(), KNOWN_ZONES.end(), zone) == KNOWN_ZONES.end())
        return std::nullopt;
    // This view points into `link_target`, so it must be copied before that string goes away.
    return zone;
}

std::string_view zone_of_offset(double hours) {
    for (const auto& [offset, zone] : ZONES_BY_OFFSET) {
        // The comparison is exact. Whole hours are exact as doubles, while an offset such as 5.5
        // matches no entry and gets the fallback.
        if (hours == offset)
            return zone;
    }
    return FALLBACK_ZONE;
}

// The local offset from UTC in seconds at noon UTC of the given month of this year.
std::optional<long> offset_in_month(int year, unsigned month) {
    const std::chrono::sys_days day{std::chrono::year(year) / std::chrono::month(month) / 15};
    const std::time_t noon = std::chrono::system_clock::to_time_t(day + std::chrono::hours(12));
    std::tm local{};
    if (localtime_r(&noon, &local) == nullptr)
        return std::nullopt;
    // Includes daylight saving when it is in force at that instant, which is why one month alone
    // is not enough.
    return local.tm_gmtoff;
}

}  // namespace

std::optional<double> local_standard_offset_hours() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const int year = static_cast<int>(std::chrono::year_month_day{today}.year());
    const std::optional<long> january = offset_in_month(year, 1);
    const std::optional<long> july = offset_in_month(year, 7);
    if (!january || !july)
        return std::nullopt;
    // New York has -18000 in January and -14400 in July, so the smaller gives -5; Sydney has 39600
    // and 36000, which gives 10.
    return static_cast<double>(std::min(*january, *july)) / 3600.0;
}

std::string local_time_zone_from(std::optional<std::string> link_target,
                                 std::optional<double> standard_offset_hours) {
    if (link_target) {
        if (const auto zone = zone_in_link(*link_target))
            return std::string(*zone);
    }
    if (!standard_offset_hours)
        return std::string(FALLBACK_ZONE);
    return std::string(zone_of_offset(*standard_offset_hours));
}

std::string get_local_timezone() {
    std::error_code error;
    // With the error code, a missing file or one that is not a link does not throw but leaves
    // `link` empty, and the offset decides.
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
    std::optional<std::string> link;
    if (!error)
        link = target.string();
    try {
        // The offset is worked out before the call, even when the link alone will settle the zone.
        return local_time_zone_from(std::move(link), local_standard_offset_hours());
    } catch (...) {
        return std::string(FALLBACK_ZONE);
    }
}

}  // namespace orvela::desktop
