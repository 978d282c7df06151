/*
 * Checks that a log line reads "[HH:MM:SS] LEVEL: message" and ends with a line feed, using local
 * times passed in by the test instead of the running clock.
 */
#include "core/desktop/log_line.h"

#include <gtest/gtest.h>

namespace orvela::desktop {
namespace {

using namespace std::chrono;

TEST(LogLine, TimeLevelAndMessage) {
    const local_days day{2025y / March / 9};
    struct Case {
        LocalTime at;
        LogLevel level;
        std::string message;
        std::string line;
    };
    // The first time lies 999999 microseconds past 14:03:27 and must still print 14:03:27, so the
    // fraction is cut and not rounded. An empty message keeps the space after the colon.
    const Case cases[] = {
        {LocalTime{day.time_since_epoch() + hours(14) + minutes(3) + seconds(27) +
                   microseconds(999999)},
         LogLevel::Success, "✓ Ready!", "[14:03:27] SUCCESS: ✓ Ready!\n"},
        {LocalTime{day.time_since_epoch()}, LogLevel::Info, "Application started",
         "[00:00:00] INFO: Application started\n"},
        {LocalTime{day.time_since_epoch() + hours(23) + minutes(59) + seconds(59)},
         LogLevel::Warning, "Please add at least one calendar URL",
         "[23:59:59] WARNING: Please add at least one calendar URL\n"},
        {LocalTime{day.time_since_epoch() + hours(9) + minutes(5)}, LogLevel::Error, "",
         "[09:05:00] ERROR: \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_log_line(c.level, c.message, c.at), c.line);
}

}  // namespace
}  // namespace orvela::desktop
