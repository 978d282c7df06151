/*
 * Checks that parse_json_with_nesting_limit agrees with the plain ordered parse up to
 * MAX_JSON_NESTING levels and throws JsonNestingError beyond it. The helper makes texts of exact
 * depth: lists(2, "{}") is "[[{}]]", three levels.
 */
#include "core/utils/json_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace orvela {
namespace {

std::string lists(int depth, const std::string& inside = "") {
    return std::string(static_cast<size_t>(depth), '[') + inside +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonNesting, ValuesUpToTheLimitAreReadDeeperOnesRefusedWithoutBuildingThem) {
    EXPECT_EQ(parse_json_with_nesting_limit(lists(MAX_JSON_NESTING)).dump(),
              lists(MAX_JSON_NESTING));
    const std::string objects = R"({"a": {"b": [1, {"c": []}]}, "d": "[[[[" })";
    EXPECT_EQ(parse_json_with_nesting_limit(objects), nlohmann::ordered_json::parse(objects));

    // Objects count as levels too: the second text has exactly MAX_JSON_NESTING lists, and the
    // empty object inside them exceeds the limit.
    for (const std::string& text : {lists(MAX_JSON_NESTING + 1), lists(MAX_JSON_NESTING, "{}"),
                                    lists(100000), "{\"x\": " + lists(200000) + "}"}) {
        EXPECT_THROW(parse_json_with_nesting_limit(text), JsonNestingError) << text.size();
    }
    EXPECT_THROW(parse_json_with_nesting_limit("{\"a\": 1,}"), nlohmann::json::parse_error);
}

}  // namespace
}  // namespace orvela
