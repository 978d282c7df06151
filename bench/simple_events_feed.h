// A 30 MB iCalendar feed of 100,000 single (non-recurring) events over one year, for the
// ingestion benchmarks.
#pragma once

#include <string>

namespace orvela::bench {

constexpr int SIMPLE_EVENTS_YEAR = 2025;

std::string simple_events_feed();

}  // namespace orvela::bench
