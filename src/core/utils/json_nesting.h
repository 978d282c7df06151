// JSON text read with a limit on how deeply lists and objects nest: a value nested thousands of
// levels deep would overflow the stack when it is later written out or compared.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace orvela {

inline constexpr int MAX_JSON_NESTING = 64;

// The text nests lists and objects deeper than MAX_JSON_NESTING.
class JsonNestingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses `text` without ever holding a value nested deeper than MAX_JSON_NESTING. Throws
// nlohmann::json::parse_error when the text is not JSON and JsonNestingError when it nests too
// deeply.
nlohmann::ordered_json parse_json_with_nesting_limit(std::string_view text);

}  // namespace orvela
