// Whole numbers typed into the window's text fields.
#pragma once

#include <optional>
#include <string_view>

#include "core/config/config_json.h"

namespace orvela::desktop {

// White space at both ends removed.
std::string_view trim_spaces(std::string_view text);
// A whole number with optional white space around it and an optional sign ("  12", "-3");
// nullopt for anything else, an empty text, or one that does not fit an int.
std::optional<int> read_whole_number(std::string_view text);
// A stored whole number that fits an int; nullopt for any other value.
std::optional<int> stored_whole_number(const ConfigValue& value);

}  // namespace orvela::desktop
