// How the Generate and Sync runs report: one line at a time with the activity log's levels.
// The window shows these lines in its activity log; the CLI prints them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvela {

enum class LogLevel { Info, Success, Warning, Error };

// "INFO", "SUCCESS", "WARNING" or "ERROR".
std::string_view log_level_name(LogLevel level);

// "LEVEL: message" as a printed log shows it: credentials in addresses masked, control
// characters escaped within each line of the message.
std::string printable_log_line(LogLevel level, std::string_view message);

using WorkflowLog = std::function<void(LogLevel level, const std::string& message)>;

}  // namespace orvela
