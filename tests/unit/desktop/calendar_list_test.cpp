#include "core/desktop/calendar_list.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"

namespace orvela::testing {
namespace {

using desktop::CalendarRowText;

TEST(CalendarList, DefaultColourFollowsTheNumberOfRows) {
    const std::pair<std::size_t, std::string> cases[] = {
        {0, "#2196F3"}, {1, "#F44336"}, {2, "#4CAF50"}, {3, "#4A4A4A"}, {7, "#4A4A4A"}};
    for (const auto& [rows, color] : cases)
        EXPECT_EQ(desktop::default_calendar_color(rows), color) << rows;
}

TEST(CalendarList, HoverShade) {
    const std::pair<std::string, std::string> cases[] = {
        {"#2196F3", "#0378d5"}, {"#F44336", "#d62518"}, {"#4CAF50", "#2e9132"},
        {"#4A4A4A", "#2c2c2c"}, {"#101010", "#000000"}, {"#1e1f1d", "#000100"},
        {"#ffffff", "#e1e1e1"}};
    for (const auto& [color, shade] : cases)
        EXPECT_EQ(desktop::darken_color(color), shade) << color;
}

TEST(CalendarList, ColourTexts) {
    const std::pair<std::string, bool> cases[] = {
        {"#2196F3", true},   {"#2196f3", true},  {"2196F3", false}, {"#2196F", false},
        {"#2196F3A", false}, {"#GG96F3", false}, {"", false},       {"blue", false}};
    for (const auto& [text, is_color] : cases)
        EXPECT_EQ(desktop::is_hex_color(text), is_color) << text;
}

TEST(CalendarList, RowsToStoreAreTrimmedAndBlankAddressesLeftOut) {
    const std::vector<CalendarRowText> rows = {
        {"  https://example.com/a.ics \t", "#2196F3", "  Work  "},
        {"", "#F44336", "Empty"},
        {"   ", "#4CAF50", "Blank"},
        {"file:///home/u/b.ics", "#4A4A4A", ""},
    };
    const std::vector<CalendarEntry> expected = {
        {"https://example.com/a.ics", "#2196F3", "Work"},
        {"file:///home/u/b.ics", "#4A4A4A", ""},
    };
    EXPECT_EQ(desktop::calendars_to_store(rows), expected);
    EXPECT_TRUE(desktop::calendars_to_store({{" ", "#2196F3", "x"}}).empty());
}

TEST(CalendarList, LogLines) {
    EXPECT_EQ(desktop::saved_calendars_line(1), "Saved 1 calendar(s)");
    EXPECT_EQ(desktop::saved_calendars_line(12), "Saved 12 calendar(s)");
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"", "#123456", "Color changed for ... to #123456"},
        {"https://a.io/c.ics", "#2196F3", "Color changed for https://a.io/c.ics... to #2196F3"},
        {"https://example.com/calendars/family.ics", "#F44336",
         "Color changed for https://example.com/calendars/... to #F44336"},
        // Cut by characters, not bytes.
        {"file:///home/u/Kalender%20M%C3%BCller/ä/ö/ü/ß", "#4A4A4A",
         "Color changed for file:///home/u/Kalender%20M%C3... to #4A4A4A"},
        {"file:///ääääääääääääääääääääääääääääääää.ics", "#4A4A4A",
         "Color changed for file:///ääääääääääääääääääääää... to #4A4A4A"},
        // No part of a password is shown.
        {"https://me:s3cret@example.com/c.ics", "#2196F3",
         "Color changed for https://***@example.com/c.ics... to #2196F3"},
    };
    for (const auto& [url, color, line] : cases)
        EXPECT_EQ(desktop::color_change_line(url, color), line);
}

class StoredCalendarsTest : public DesktopConfigTest {};

TEST_F(StoredCalendarsTest, LoadingStopsAtTheFirstRecordThatCannotBeLoaded) {
    const std::string good = R"({"url": "https://a.io/1.ics", "color": "#2196F3", "name": "One"})";
    const std::vector<CalendarEntry> first = {{"https://a.io/1.ics", "#2196F3", "One"}};
    struct Case {
        std::string second;
        std::vector<CalendarEntry> entries;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {R"({"url": "https://a.io/2.ics", "color": "#f44336"})",
         {first[0], {"https://a.io/2.ics", "#f44336", ""}},
         std::nullopt},
        {R"({"url": "https://a.io/2.ics", "name": "Two"})", first,
         "Calendar 2 (https://a.io/2.ics) has no colour"},
        {R"({"color": "#F44336", "name": "Two"})", first, "Calendar 2 has no address"},
        {R"({"url": "https://a.io/2.ics", "color": "red"})", first,
         "Calendar 2 (https://a.io/2.ics) has the colour \"red\", which is not # and six "
         "hexadecimal digits"},
        {R"({"url": "https://me:pw@a.io/2.ics", "color": 5})", first,
         "Calendar 2 (https://***@a.io/2.ics) has no colour"},
        {R"("https://a.io/2.ics")", first, "Calendar 2 is not a calendar record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        store_file(R"({"calendars": [)" + good + ", " + c.second + ", " + good + "]}");
        const auto config = open();
        const desktop::StoredCalendars stored = desktop::load_stored_calendars(*config);
        std::vector<CalendarEntry> expected = c.entries;
        if (!c.error)
            expected.push_back(first[0]);
        EXPECT_EQ(stored.entries, expected);
        EXPECT_EQ(stored.error, c.error);
    }
}

TEST_F(StoredCalendarsTest, FirstRecordBadGivesNoEntries) {
    store_file(R"({"calendars": [{"url": "https://a.io/1.ics"}]})");
    const auto config = open();
    const desktop::StoredCalendars stored = desktop::load_stored_calendars(*config);
    EXPECT_TRUE(stored.entries.empty());
    EXPECT_EQ(stored.error, "Calendar 1 (https://a.io/1.ics) has no colour");
}

TEST_F(StoredCalendarsTest, OlderAddressListIsTakenOver) {
    store_file(R"({"calendar_urls": ["https://a.io/1.ics", "https://a.io/2.ics"]})");
    const auto config = open();
    const desktop::StoredCalendars stored = desktop::load_stored_calendars(*config);
    const std::vector<CalendarEntry> expected = {{"https://a.io/1.ics", "#4A4A4A", ""},
                                                 {"https://a.io/2.ics", "#4A4A4A", ""}};
    EXPECT_EQ(stored.entries, expected);
    EXPECT_FALSE(stored.error);
}

TEST_F(StoredCalendarsTest, NoCalendarsAtAll) {
    const auto config = open();
    const desktop::StoredCalendars stored = desktop::load_stored_calendars(*config);
    EXPECT_TRUE(stored.entries.empty());
    EXPECT_FALSE(stored.error);
}

}  // namespace
}  // namespace orvela::testing
