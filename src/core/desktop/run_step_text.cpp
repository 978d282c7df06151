/*
 * Words a run's current step, adding a count or a percentage for the steps that have one, and
 * keeps those figures within their total.
 */
#include "core/desktop/run_step_text.h"

#include <algorithm>

namespace orvela::desktop {

std::string run_step_text(const RunProgress& progress) {
    // A total of 0 means no count, which also keeps the division below from dividing by zero.
    const bool counted = progress.total > 0;
    switch (progress.step) {
        case RunStep::Detecting:
            return "Detecting tablet\u2026";
        case RunStep::Fetching:
            if (!counted)
                return "Fetching calendars\u2026";
            // A `done` beyond the total is shown as the total: 6 of 5 becomes "5 of 5".
            return "Fetching calendars (" +
                   std::to_string(std::min(progress.done, progress.total)) + " of " +
                   std::to_string(progress.total) + ")\u2026";
        case RunStep::Generating:
            return "Generating planner\u2026";
        case RunStep::Uploading: {
            if (!counted)
                return "Uploading to tablet\u2026";
            // Whole percent, rounded down: 100% only once every byte is sent.
            const std::uint64_t sent = std::min(progress.done, progress.total);
            // Multiplying as long double avoids the overflow that sent * 100 could cause in 64
            // bits. Since that type may round, the text below caps an unfinished upload at 99.
            const auto percent = static_cast<std::uint64_t>(
                static_cast<long double>(sent) * 100 / static_cast<long double>(progress.total));
            return "Uploading to tablet (" +
                   std::to_string(sent == progress.total ? 100
                                                         : std::min<std::uint64_t>(percent, 99)) +
                   "%)\u2026";
        }
        case RunStep::Done:
            break;
    }
    return {};
}

}  // namespace orvela::desktop
