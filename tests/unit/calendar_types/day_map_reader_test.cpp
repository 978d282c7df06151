#include "core/calendar/day_map_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/json_nesting.h"

namespace orvela {
namespace {

// Every record's fields with the kind each value was read as (text, flag, date, date-time):
// a date read back as text would look the same in JSON.
std::string describe(const DayMap& map) {
    std::string text;
    for (const auto& [day, events] : map) {
        text += day + ":";
        for (const EventPtr& event : events) {
            text += " {";
            for (const auto& [name, value] : event->fields()) {
                text += name.str() + "#" + std::to_string(value.index()) + "=";
                text += event_to_json(Event(Event::Fields{{name, value}})).begin()->dump();
                text += ";";
            }
            text += "}";
        }
        text += "\n";
    }
    return text;
}

// What a reader makes of a text: the day map, or the kind and message of its refusal.
template <class Read>
std::string outcome(const Read& read) {
    try {
        return describe(read());
    } catch (const JsonNestingError& error) {
        return std::string("too deep: ") + error.what();
    } catch (const nlohmann::json::exception& error) {
        return std::string("not JSON: ") + error.what();
    } catch (const std::runtime_error& error) {
        return std::string("not a day map: ") + error.what();
    }
}

std::string nested(int levels, const std::string& inside) {
    return std::string(static_cast<size_t>(levels), '[') + inside +
           std::string(static_cast<size_t>(levels), ']');
}

// The streaming reader reads what the tree reader reads and refuses what it refuses, with the
// same message, in both forms of `start` and `end`.
TEST(DayMapReader, ReadsAndRefusesAsTheTreeReader) {
    using namespace std::string_literals;
    const std::string day = R"({"2025-03-01": [{"x": )";
    const std::vector<std::string> texts = {
        // Shapes and their messages.
        "{}",
        "[]",
        "5",
        "null",
        R"("2025-03-01")",
        R"({"2025-03-01": []})",
        R"({"2025-13-01": []})",
        R"({"": []})",
        R"({"2025-03-01": {}})",
        R"({"2025-03-01": {"a": [1]}})",
        R"({"2025-03-01": 5})",
        R"({"2025-03-01": null})",
        R"({"2025-03-01": [1]})",
        R"({"2025-03-01": [{}, [], 2]})",
        R"({"2025-03-01": [], "2025-03-02": ["x"], "bad": []})",
        R"({"2025-03-01": [{"title": "a"}, "no"], "2025-03-02": {}})",
        // Escapes, non-ASCII text, control characters.
        R"({"2025-03-01": [{"title": "a\"b\\c\/d\u00e9\ud83d\ude00\n\t\u0000", "caf\u00e9": "\u4f1a"}]})",
        "{\"2025-03-01\": [{\"title\": \"Caf\xC3\xA9 \xF0\x9F\x98\x80\"}]}",
        R"({"2025-03\u002d01": [{"title": "escaped key"}]})",
        // Field kinds: dates and date-times typed or not, numbers, null, nested values.
        R"({"2025-03-10": [{"title": "t", "all_day": false, "start_date": "2025-03-10",
            "end_date": "not a date", "start": "2025-03-10T09:00:00-04:00", "end": "2025-03-10",
            "start_time": "2025-03-10", "empty": "", "start_date2": "2025-03-10"}]})",
        R"({"2025-03-10": [{"start": "", "end": "2025-02-30", "start_date": ""}]})",
        R"({"2025-03-01": [{"n": 1.5, "m": -3, "u": 18446744073709551615, "f": 1e300, "e": 0.1,
            "z": null, "o": {"b": [1, {"c": true, "c": "again"}], "b": 2, "a": {}}, "l": [],
            "s": [[], [[null]]], "t": true}]})",
        // Numbers at the edges of each kind the parsers tell apart.
        R"({"2025-03-01": [{"a": -0, "b": -0.0, "c": 1e-999, "d": -9223372036854775808,
            "e": -9223372036854775809, "f": 18446744073709551616, "g": 4294967296,
            "h": -2147483649, "i": 2.2250738585072011e-308, "j": 0.30000000000000004}]})",
        // A byte-order mark before the text, a NUL byte after it or inside a text.
        "\xEF\xBB\xBF{\"2025-03-01\": []}",
        "{\"2025-03-01\": []}\0 x"s,
        "{\"2025-03-01\": [{\"t\": \"a\0b\"}]}"s,
        // Keys given twice: the last value counts, in the place of the first.
        R"({"2025-03-01": [{"title": "a", "uid": "u", "title": {"x": 1}, "uid": "v"}]})",
        R"({"2025-03-02": 5, "2025-03-01": [], "2025-03-02": [{"title": "x"}]})",
        R"({"2025-03-02": [{"t": 1}], "2025-03-01": 5, "2025-03-02": {}})",
        R"({"2025-03-02": [{"t": 1}], "2025-03-02": [{"t": 2}, {"t": 3}]})",
        R"({"bad": 5, "2025-03-01": [], "bad": []})",
        // Not JSON, also after a shape error that comes first in the text.
        "",
        "{",
        R"({"2025-03-01": [)",
        R"({"bad": [], )",
        "{} x",
        R"({"a" 1})",
        "{\"2025-03-01\": [{\"title\": \"\xFF\"}]}",
        R"({"2025-03-01": [{"n": 1e999}]})",
        R"({"2025-03-01": [{"title": "\ud83d"}]})",
        R"({"2025-03-01": [{"title": "a\udc00b"}]})",
        R"({"2025-03-01": [{"\udfff": "x"}]})",
        R"({"2025-03-01": [{"t": "\ud83d\u0041"}]})",
        "{\"2025-03-01\": [{\"t\": \"a\nb\"}]}",
        "[1, 2",
        "nul",
        // Nesting up to the limit, and one deeper: in a field's value, at the top, and inside a
        // value that is passed over because the day map is already wrong.
        day + nested(MAX_JSON_NESTING - 3, "") + "}]}",
        day + nested(MAX_JSON_NESTING - 2, "") + "}]}",
        nested(MAX_JSON_NESTING, ""),
        nested(MAX_JSON_NESTING + 1, ""),
        R"({"bad": )" + nested(MAX_JSON_NESTING, "") + "}",
        R"({"2025-03-01": [)" + nested(MAX_JSON_NESTING - 1, "1") + "]}",
    };
    for (const StartEndForm form : {StartEndForm::typed, StartEndForm::text}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text.substr(0, 200));
            const std::string expected = outcome(
                [&] { return day_map_from_json(parse_json_with_nesting_limit(text), form); });
            EXPECT_EQ(outcome([&] { return read_day_map_json(text, form); }), expected);
        }
    }
}

// Pins down a few of the cases above, so that a fault shared by both readers shows too.
TEST(DayMapReader, KeysGivenTwiceAndLateErrors) {
    const DayMap map = read_day_map_json(
        R"({"2025-03-02": 5, "2025-03-01": [], "2025-03-02": [{"title": "x", "title": "y"}]})",
        StartEndForm::typed);
    ASSERT_EQ(map.size(), 2u);
    ASSERT_EQ(map.at("2025-03-02").size(), 1u);
    EXPECT_EQ(*map.at("2025-03-02")[0]->text("title"), "y");
    EXPECT_EQ(map.at("2025-03-02")[0]->field_count(), 1u);

    EXPECT_THROW(read_day_map_json(R"({"bad": [], )", StartEndForm::typed),
                 nlohmann::json::parse_error);
    try {
        read_day_map_json(R"({"2025-03-01": [{}, 1], "2025-02-01": {}})", StartEndForm::typed);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "an event of 2025-03-01 is not a JSON object");
    }
}

}  // namespace
}  // namespace orvela
