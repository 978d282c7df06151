// The time zone the Timezone box shows first when none is stored: the zone /etc/localtime
// links to when it is a well-known one, else one chosen by the standard UTC offset.
#pragma once

#include <optional>
#include <string>

namespace orvela::desktop {

// `link_target` is the target of /etc/localtime (absent when it could not be read);
// `standard_offset_hours` the local offset from UTC without daylight saving, east positive.
std::string local_time_zone_from(std::optional<std::string> link_target,
                                 std::optional<double> standard_offset_hours);
// The local offset from UTC without daylight saving, in hours: the smaller of the offsets of a
// January and a July day of this year (daylight saving moves clocks forward, in either
// hemisphere's summer). nullopt when the local time cannot be read.
std::optional<double> local_standard_offset_hours();
// Reads both from the system; never fails ("America/New_York" when nothing can be read).
std::string get_local_timezone();

}  // namespace orvela::desktop
