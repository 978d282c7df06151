// The settings file's JSON text: two-space indentation, plain ASCII with \u escapes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvela {

// A settings value: null, yes/no, number, text, list or object; objects keep their key order.
using ConfigValue = nlohmann::ordered_json;

// One member per line indented by two spaces per level, ": " between key and value, "[]" and
// "{}" for empty containers, every character outside ASCII as lower-case \u escapes (surrogate
// pairs beyond the Basic Multilingual Plane), no newline at the end. Text that is not valid
// UTF-8 is written with U+FFFD in place of the bad bytes, and a number JSON cannot hold (NaN,
// infinity) as null, so the file always reads back.
std::string format_config_json(const ConfigValue& value);

}  // namespace orvela
