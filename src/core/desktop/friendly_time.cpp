#include "core/desktop/friendly_time.h"

namespace orvela::desktop {

std::string format_friendly_time(LocalTime, LocalTime) {
    return "Just now";
}
std::string last_sync_text(const std::optional<ConfigValue>&, LocalTime) {
    return "Never";
}
LocalTime local_now(const Clock&) {
    return {};
}

}  // namespace orvela::desktop
