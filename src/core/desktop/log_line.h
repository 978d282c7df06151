// One line of the window's activity log.
#pragma once

#include <string>
#include <string_view>

#include "core/desktop/friendly_time.h"
#include "core/workflow/workflow_log.h"

namespace orvela::desktop {

// "[14:03:27] SUCCESS: message\n"; `at` is the local wall-clock time of the call.
std::string format_log_line(LogLevel level, std::string_view message, LocalTime at);

}  // namespace orvela::desktop
