#include "core/desktop/run_step_text.h"

#include <gtest/gtest.h>

namespace orvela::desktop {
namespace {

TEST(RunStepText, EachStepWithItsCount) {
    const struct {
        RunProgress progress;
        const char* text;
    } cases[] = {
        {{RunStep::Detecting}, "Detecting tablet\u2026"},
        {{RunStep::Fetching, 2, 5}, "Fetching calendars (2 of 5)\u2026"},
        {{RunStep::Fetching, 0, 1}, "Fetching calendars (0 of 1)\u2026"},
        {{RunStep::Fetching, 0, 0}, "Fetching calendars\u2026"},
        {{RunStep::Generating}, "Generating planner\u2026"},
        {{RunStep::Uploading, 42, 100}, "Uploading to tablet (42%)\u2026"},
        // Rounded down: the last byte makes 100%, not the last but one.
        {{RunStep::Uploading, 999, 1000}, "Uploading to tablet (99%)\u2026"},
        {{RunStep::Uploading, 1000, 1000}, "Uploading to tablet (100%)\u2026"},
        {{RunStep::Uploading, 0, 0}, "Uploading to tablet\u2026"},
        // Bytes of a multi-gigabyte file do not overflow the percentage.
        {{RunStep::Uploading, 3'000'000'000'000'000'000ULL, 6'000'000'000'000'000'000ULL},
         "Uploading to tablet (50%)\u2026"},
        // A count past its total (a sender that counts headers too) stays at the total.
        {{RunStep::Uploading, 1200, 1000}, "Uploading to tablet (100%)\u2026"},
        {{RunStep::Fetching, 7, 5}, "Fetching calendars (5 of 5)\u2026"},
        {{RunStep::Done, 5, 5}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_step_text(c.progress), c.text) << c.text;
}

}  // namespace
}  // namespace orvela::desktop
