// A wall-clock date and time carrying its UTC offset, as events are shown in the chosen zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/utils/date_utils.h"

namespace orvela {

struct DateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int utc_offset_seconds = 0;  // wall clock = UTC + offset
    bool operator==(const DateTime&) const = default;

    // Seconds since the Unix epoch of the instant this wall clock denotes.
    long long epoch_seconds() const;
    // The same instant shown with another UTC offset.
    static DateTime from_epoch(long long epoch_seconds, int utc_offset_seconds);
};

// 2025-03-10T09:00:00-04:00 (UTC is written +00:00; an offset with seconds adds :SS).
std::string format_iso_date_time(const DateTime& value);
// The same text appended to `out`.
void append_iso_date_time(std::string& out, const DateTime& value);
// HH:MM of the wall clock.
std::string format_hh_mm(const DateTime& value);
// Reads YYYY-MM-DDTHH:MM:SS with an optional fraction and a Z, +HH:MM or +HH:MM:SS offset; a
// missing offset reads as UTC.
std::optional<DateTime> parse_iso_date_time(std::string_view text);

}  // namespace orvela
