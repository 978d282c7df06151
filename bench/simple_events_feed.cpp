/*
 * Builds one large iCalendar text in memory, the same on every call, by varying day, hour and room
 * with the event number.
 */
#include "simple_events_feed.h"

#include <cstdio>

#include "core/utils/date_utils.h"

namespace orvela::bench {

namespace {

std::string two(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

std::string simple_events_feed() {
    std::string feed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    // Brings an event to about 320 bytes, so that 100,000 of them come to roughly 30 MiB.
    const std::string padding(90, 'x');
    for (int i = 0; i < 100000; ++i) {
        const Date day = add_days(Date{SIMPLE_EVENTS_YEAR, 1, 1}, i % 365);
        const std::string date = std::to_string(day.year) + two(day.month) + two(day.day);
        // Starts run from 06:00 to 19:00 and each event lasts 90 minutes, so the latest ends at
        // 20:30 and one date serves both ends. Event 20 falls on 21 January, 12:00 to 13:30.
        const int hour = 6 + i % 14;
        feed += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) +
                "@bench.example\r\nDTSTAMP:20241201T120000Z\r\nSUMMARY:Meeting number " +
                std::to_string(i) + "\r\nDESCRIPTION:" + padding + "\r\nLOCATION:Room " +
                std::to_string(i % 40) + "\r\nDTSTART;TZID=Europe/Berlin:" + date + "T" +
                two(hour) + "0000\r\nDTEND;TZID=Europe/Berlin:" + date + "T" + two(hour + 1) +
                "3000\r\nEND:VEVENT\r\n";
    }
    return feed + "END:VCALENDAR\r\n";
}

}  // namespace orvela::bench
