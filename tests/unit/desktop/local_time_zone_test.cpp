/*
 * Checks how the system's zone is mapped to a zone the settings can offer. local_time_zone_from
 * decides from a link target and a standard offset given as arguments, so its table doesn't depend
 * on the machine. The other tests cover the offset measured for a zone set through TZ, and the
 * complete lookup on the running system.
 */
#include "core/desktop/local_time_zone.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/desktop/settings_form.h"
#include "desktop_fixture.h"

namespace orvela::testing {
namespace {

// The name is what follows the last "zoneinfo/" in the link, and a known one wins over the offset:
// Asia/Tokyo stands despite 0.0. A link without that part, or with a trailing slash, falls back to
// the offset, and an offset with no match, such as 5.5 or 3.0, ends at America/New_York.
TEST(LocalTimeZone, LinkFirstThenStandardOffset) {
    struct Case {
        std::optional<std::string> link;
        std::optional<double> offset;
        std::string zone;
    };
    const Case cases[] = {
        {"/usr/share/zoneinfo/Europe/Berlin", 1.0, "Europe/Berlin"},
        {"../usr/share/zoneinfo/America/Phoenix", std::nullopt, "America/Phoenix"},
        {"/usr/share/zoneinfo/right/zoneinfo/Asia/Tokyo", 0.0, "Asia/Tokyo"},
        // Not among the names taken from the link: the offset decides.
        {"/usr/share/zoneinfo/Europe/Rome", 1.0, "Europe/Paris"},
        {"/usr/share/zoneinfo/Asia/Kolkata", 5.5, "America/New_York"},
        {"/usr/share/zoneinfo/Etc/UTC", 0.0, "Europe/London"},
        {"/etc/Europe/Berlin", 2.0, "Europe/Athens"},
        {"/usr/share/zoneinfo/Europe/Berlin/", 1.0, "Europe/Paris"},
        {std::nullopt, 5.5, "America/New_York"},
        {std::nullopt, -10.0, "Pacific/Honolulu"},
        {std::nullopt, -9.0, "America/Anchorage"},
        {std::nullopt, -8.0, "America/Los_Angeles"},
        {std::nullopt, -7.0, "America/Denver"},
        {std::nullopt, -6.0, "America/Chicago"},
        {std::nullopt, -5.0, "America/New_York"},
        {std::nullopt, 8.0, "Asia/Shanghai"},
        {std::nullopt, 9.0, "Asia/Tokyo"},
        {std::nullopt, 10.0, "Australia/Sydney"},
        {std::nullopt, 3.0, "America/New_York"},
        {std::nullopt, 9.5, "America/New_York"},
        {std::nullopt, std::nullopt, "America/New_York"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.value_or("-"));
        EXPECT_EQ(desktop::local_time_zone_from(c.link, c.offset), c.zone);
    }
}

// Daylight saving is left out in either hemisphere; half hours stay.
TEST(LocalTimeZone, StandardOffsetOfTheLocalZone) {
    // The expected values must hold on whatever day the test runs, so Berlin is 1.0 in summer too.
    // Whole and half hours are exact in a double, which allows a plain EXPECT_EQ.
    const std::pair<const char*, double> cases[] = {{"Europe/Berlin", 1.0},
                                                    {"Australia/Sydney", 10.0},
                                                    {"America/New_York", -5.0},
                                                    {"Asia/Kolkata", 5.5},
                                                    {"UTC", 0.0},
                                                    {"America/Santiago", -4.0},
                                                    {"Pacific/Honolulu", -10.0}};
    for (const auto& [zone, offset] : cases) {
        // Scoped to one pass, so TZ is put back before the next zone is set.
        const ScopedEnv tz{"TZ", zone};
        EXPECT_EQ(desktop::local_standard_offset_hours(), offset) << zone;
    }
}

// The system's answer is whatever this machine is set to, but always a zone the Timezone box
// can show.
TEST(LocalTimeZone, FromThisSystem) {
    const std::string zone = desktop::get_local_timezone();
    EXPECT_NE(std::find(desktop::TIME_ZONE_CHOICES.begin(), desktop::TIME_ZONE_CHOICES.end(), zone),
              desktop::TIME_ZONE_CHOICES.end())
        << zone;
}

}  // namespace
}  // namespace orvela::testing
