/*
 * Gives each tray command its fixed text.
 */
#include "core/desktop/command_queue.h"

namespace orvela::desktop {

std::string_view command_text(TrayCommand command) {
    switch (command) {
        case TrayCommand::ShowWindow:
            return "show_window";
        case TrayCommand::HideWindow:
            return "hide_window";
        case TrayCommand::ToggleAutoSync:
            return "toggle_autosync";
        case TrayCommand::Quit:
            return "quit";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "";
}

}  // namespace orvela::desktop
