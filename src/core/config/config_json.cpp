/*
 * Turns a settings value into JSON text with one dump call.
 */
#include "core/config/config_json.h"

namespace orvela {

std::string format_config_json(const ConfigValue& value) {
    return value.dump(2, ' ', true, ConfigValue::error_handler_t::replace);
}

}  // namespace orvela
