#include "core/desktop/settings_form.h"

namespace orvela::desktop {

SettingsForm settings_form_from_store(const ConfigManager&, std::string_view, int) {
    return {};
}
std::vector<std::pair<std::string, ConfigValue>> settings_to_store(const SettingsForm&) {
    return {};
}
bool save_settings(ConfigManager&, const SettingsForm&) {
    return false;
}
std::string_view pdf_filename_to_store(std::string_view name_text) {
    return name_text;
}

}  // namespace orvela::desktop
