// The streaming cache writer gives exactly the text of the JSON library's writer.
#include <gtest/gtest.h>

#include "core/calendar/event_json.h"
#include "core/calendar/event_json_writer.h"

namespace orvela {
namespace {

// Collects the streamed pieces into one string, copying each within the callback so that no view
// is used after it. `pieces`, when given, receives the number of callbacks.
std::string joined_pieces(const EventList& events, size_t* pieces = nullptr) {
    std::string text;
    size_t count = 0;
    write_events_ascii_json(events, [&](std::string_view piece) {
        text += piece;
        ++count;
    });
    if (pieces)
        *pieces = count;
    return text;
}

TEST(EventJsonWriter, MatchesTheJsonLibrary) {
    auto timed = std::make_shared<Event>();
    timed->set("title", std::string("Caf\xC3\xA9 \xF0\x9F\x98\x80 \"quoted\" back\\slash"));
    timed->set("uid", std::string("tab\there\nline\rcr\x01\x1F\x7F"));
    // Invalid UTF-8: 0xC3 announces a second byte but 0x28 is a plain parenthesis, and 0xFF never
    // occurs in UTF-8. The test asks only that both writers treat them alike.
    timed->set("description", std::string("bad \xC3\x28 utf8 \xFF"));
    timed->set("location", std::string("\xE4\xB8\xAD\xE6\x96\x87"));
    timed->set("source_url", std::string("webcal://example.test/a?b=c&d"));
    timed->set("all_day", false);
    timed->set("start_date", Date{2025, 3, 10});
    timed->set("start", DateTime{Date{2025, 3, 10}, 9, 5, 0, -4 * 3600});
    auto all_day = std::make_shared<Event>();
    all_day->set("title", std::string("Holiday"));
    all_day->set("all_day", true);
    all_day->set("start", Date{2025, 12, 25});
    // An event without fields checks the braces when there is nothing to separate by commas.
    auto empty = std::make_shared<Event>();

    // Lists of none, one and three events cover the brackets and the separators between events.
    for (const EventList& events :
         {EventList{}, EventList{timed}, EventList{timed, all_day, empty}}) {
        EXPECT_EQ(joined_pieces(events), dump_ascii_json(events_to_json(events)));
    }
}

TEST(EventJsonWriter, DatesAndOffsetsOfEveryShape) {
    struct Case {
        const char* name;
        FieldValue value;
    };
    // Offsets are seconds east of UTC: 5 * 3600 + 45 * 60 is 20700, or +05:45, and -(3 * 3600 + 30
    // * 60) is -12600, or -03:30. The offset 19 * 60 + 32 is 1172 seconds, which is no whole
    // number of minutes. Years with fewer or more than four digits, a negative year and month 13
    // check that both writers format unusual numbers the same way.
    const std::vector<Case> cases = {
        {"east_offset", DateTime{Date{2025, 7, 1}, 23, 59, 59, 5 * 3600 + 45 * 60}},
        {"west_offset", DateTime{Date{2025, 1, 1}, 0, 0, 0, -(3 * 3600 + 30 * 60)}},
        {"utc", DateTime{Date{2025, 1, 1}, 12, 0, 0, 0}},
        {"offset_with_seconds", DateTime{Date{1900, 5, 1}, 8, 0, 0, 19 * 60 + 32}},
        {"negative_offset_with_seconds", DateTime{Date{1880, 5, 1}, 8, 0, 0, -(17 * 60 + 30)}},
        {"early_year", DateTime{Date{999, 2, 3}, 4, 5, 6, 3600}},
        {"five_digit_year", DateTime{Date{12345, 1, 1}, 0, 0, 0, 0}},
        {"date", Date{2025, 12, 31}},
        {"early_date", Date{42, 1, 9}},
        {"negative_year", Date{-5, 1, 1}},
        {"odd_month", Date{2025, 13, 1}},
    };
    // All cases become fields of one event; the names are distinct, so no value replaces another,
    // and they show in the text which shape differs.
    auto event = std::make_shared<Event>();
    for (const auto& c : cases)
        event->set(c.name, c.value);
    const EventList events{event};
    EXPECT_EQ(joined_pieces(events), dump_ascii_json(events_to_json(events)));
}

TEST(EventJsonWriter, LargeListsComeInPiecesThatJoinToTheWholeText) {
    EventList events;
    for (int i = 0; i < 3000; ++i) {
        auto event = std::make_shared<Event>();
        // Titles 0, 7, 14 and so on hold a non-ASCII character, which spreads escapes through the
        // whole text.
        event->set("title", "Meeting " + std::to_string(i) + (i % 7 == 0 ? " \xC3\xBC" : ""));
        event->set("all_day", false);
        // The remainder keeps the dates within 2025: 364 gives 31 December and 365 starts again at
        // 1 January.
        event->set("start", DateTime{add_days(Date{2025, 1, 1}, i % 365), 9, 30, 0, 3600});
        events.push_back(event);
    }
    size_t pieces = 0;
    EXPECT_EQ(joined_pieces(events, &pieces), dump_ascii_json(events_to_json(events)));
    // Without this check, a writer that built the whole text and passed it on in one call would
    // also succeed.
    EXPECT_GT(pieces, 1u);
}

}  // namespace
}  // namespace orvela
