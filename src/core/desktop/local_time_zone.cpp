#include "core/desktop/local_time_zone.h"

namespace orvela::desktop {

std::string local_time_zone_from(std::optional<std::string>, std::optional<double>) {
    return "America/New_York";
}
std::string get_local_timezone() {
    return "America/New_York";
}

}  // namespace orvela::desktop
