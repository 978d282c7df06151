/*
 * Gives log levels their printed names and builds the printed form of a log line, passing the
 * message through printable_message first.
 */
#include "core/workflow/workflow_log.h"

#include "core/utils/diagnostics.h"

namespace orvela {

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Success:
            return "SUCCESS";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Error:
            return "ERROR";
    }
    // Reached only by a value outside the enumerators.
    return "INFO";
}

std::string printable_log_line(LogLevel level, std::string_view message) {
    std::string line(log_level_name(level));
    line += ": ";
    line += printable_message(message);
    return line;
}

}  // namespace orvela
