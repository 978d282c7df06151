// What the tray icon shows in each state, and the tray's texts.
#pragma once

#include <string>
#include <string_view>

namespace orvela::desktop {

inline constexpr const char* TRAY_ICON_ID = "orvela";
inline constexpr const char* SUPPORT_EMAIL = "support@orvela.app";

enum class TrayState { Default, Syncing, Success };

// "syncing" and "success"; every other text is the default state.
TrayState tray_state_from_text(std::string_view state);
// The icon's title (its tooltip): "Orvela", "Orvela (Syncing...)", "Orvela (Sync Complete)".
std::string tray_title(TrayState state);

// The log line of an auto-sync switch made from the tray menu.
std::string auto_sync_from_tray_line(bool enabled);
// The text of the Help box.
std::string help_text();

}  // namespace orvela::desktop
