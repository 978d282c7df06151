#include "core/desktop/log_line.h"

namespace orvela::desktop {

std::string format_log_line(LogLevel level, std::string_view message, LocalTime) {
    return std::string(log_level_name(level)) + ": " + std::string(message) + "\n";
}

}  // namespace orvela::desktop
