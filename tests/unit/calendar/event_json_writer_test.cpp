// The streaming cache writer gives exactly the text of the JSON library's writer.
#include <gtest/gtest.h>

#include "core/calendar/event_json.h"
#include "core/calendar/event_json_writer.h"

namespace orvela {
namespace {

TEST(EventJsonWriter, MatchesTheJsonLibrary) {
    auto timed = std::make_shared<Event>();
    timed->set("title", std::string("Caf\xC3\xA9 \xF0\x9F\x98\x80 \"quoted\" back\\slash"));
    timed->set("uid", std::string("tab\there\nline\rcr\x01\x1F\x7F"));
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
    auto empty = std::make_shared<Event>();

    for (const EventList& events :
         {EventList{}, EventList{timed}, EventList{timed, all_day, empty}}) {
        EXPECT_EQ(events_to_ascii_json(events), dump_ascii_json(events_to_json(events)));
    }
}

}  // namespace
}  // namespace orvela
