#include "core/utils/json_nesting.h"

#include <string>

namespace orvela {

nlohmann::ordered_json parse_json_with_nesting_limit(std::string_view text) {
    // The parser itself keeps its own stack, but the tree it builds would be walked
    // recursively later; the callback stops it as soon as one list or object opens too deep.
    // `depth` counts the lists and objects already open around the one that starts.
    const nlohmann::ordered_json::parser_callback_t refuse_deep_nesting =
        [](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json&) {
            const bool opens = event == nlohmann::ordered_json::parse_event_t::object_start ||
                               event == nlohmann::ordered_json::parse_event_t::array_start;
            if (opens && depth >= MAX_JSON_NESTING) {
                throw JsonNestingError("lists and objects nest more than " +
                                       std::to_string(MAX_JSON_NESTING) + " levels deep");
            }
            return true;
        };
    return nlohmann::ordered_json::parse(text, refuse_deep_nesting);
}

}  // namespace orvela
