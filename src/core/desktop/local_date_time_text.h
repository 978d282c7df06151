// Local date-times as the settings file stores them, read back.
#pragma once

#include <optional>
#include <string_view>

#include "core/desktop/friendly_time.h"

namespace orvela::desktop {

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction of up to six digits, "YYYY-MM-DDTHH:MM", or
// "YYYY-MM-DD HH:MM". nullopt for anything else, a UTC offset included: a time with an offset
// cannot be set against the local wall clock.
std::optional<LocalTime> read_local_date_time(std::string_view text);

}  // namespace orvela::desktop
