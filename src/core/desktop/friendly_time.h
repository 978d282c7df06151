// "5 minutes ago" and the Last Sync text. Times are local wall-clock times without a zone; the
// caller passes "now" so the texts can be tested.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/config/config_json.h"
#include "core/utils/clock.h"

namespace orvela::desktop {

using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

// "Just now", "{n} minute(s) ago", "{n} hour(s) ago", "{n} day(s) ago", or from 7 days on the
// date as "jan 5, 2025 at 3:07pm".
std::string format_friendly_time(LocalTime dt, LocalTime now);
// The friendly time of the stored `last_sync` ("2025-01-05T15:07:00.123456" or
// "2025-01-05 15:07"); "Never" when it is absent, empty or cannot be read.
std::string last_sync_text(const std::optional<ConfigValue>& stored_last_sync, LocalTime now);
// The clock's instant on the local wall clock.
LocalTime local_now(const Clock& clock);

}  // namespace orvela::desktop
