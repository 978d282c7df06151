// Feeds arbitrary bytes through the calendar reader: parsing, time zones, expansion and
// replacements. Diagnostic lines are discarded.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/calendar/feed_reader.h"
#include "core/utils/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        orvela::set_diagnostic_sink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        orvela::read_calendar_data(text, "Europe/Berlin", 2025, "fuzz");
    } catch (const std::exception&) {
        // Refused input (not a calendar, too large) is an expected outcome.
    }
    return 0;
}
