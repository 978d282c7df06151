/*
 * Builds one log line from a time stamp, the level's name and the message, with fractions of a
 * second dropped.
 */
#include "core/desktop/log_line.h"

#include <cstdio>

namespace orvela::desktop {

std::string format_log_line(LogLevel level, std::string_view message, LocalTime at) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at);
    // Taking away the start of the day leaves the time since midnight.
    const std::chrono::hh_mm_ss time{seconds - std::chrono::floor<std::chrono::days>(seconds)};
    // "[14:03:27] " takes 11 characters and the final null.
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return stamp + std::string(log_level_name(level)) + ": " + std::string(message) + "\n";
}

}  // namespace orvela::desktop
