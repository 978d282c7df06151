/*
 * Maps state words to tray states and states to titles, and builds the tray's log and help texts.
 */
#include "core/desktop/tray_state.h"

namespace orvela::desktop {

TrayState tray_state_from_text(std::string_view state) {
    if (state == "syncing")
        return TrayState::Syncing;
    if (state == "success")
        return TrayState::Success;
    return TrayState::Default;
}

std::string tray_title(TrayState state) {
    // There is no default label, so a compiler can warn when a new enumerator lacks a title; the
    // return below the switch still covers it.
    switch (state) {
        case TrayState::Syncing:
            return "Orvela (Syncing...)";
        case TrayState::Success:
            return "Orvela (Sync Complete)";
        case TrayState::Default:
            break;
    }
    return "Orvela";
}

std::string auto_sync_from_tray_line(bool enabled) {
    return enabled ? "Auto-sync enabled (from tray)" : "Auto-sync disabled (from tray)";
}

std::string help_text() {
    return std::string("For questions or support, please contact:\n") + SUPPORT_EMAIL;
}

}  // namespace orvela::desktop
