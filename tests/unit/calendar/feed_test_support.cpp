/*
 * Builds feeds for the calendar tests and turns the records read from them into short lines that
 * are easy to compare. calendar() wraps event text in a complete calendar, while fixture() loads a
 * stored one. The two summarize() overloads give one line per event in list order, and
 * DiagnosticCapture gathers reported lines for a test to search.
 */
#include "feed_test_support.h"

#include "support/temp_home.h"

namespace orvela::testing {

std::string calendar(std::string_view body, std::string_view calendar_properties) {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Orvela tests//EN\n";
    text += calendar_properties;
    text += body;
    // Makes sure END:VCALENDAR starts on its own line, without adding an empty line when the body
    // already ends in a line break.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += "END:VCALENDAR\n";
    std::string crlf;
    // iCalendar lines end in CRLF, so a carriage return goes before each \n. Bodies should use a
    // bare \n, as \r\n would come out as \r\r\n.
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::string summarize(const Event& event) {
    const std::string title = event.text_or("title", "?");
    const Date* start_date = event.date("start_date");
    const Date* end_date = event.date("end_date");
    // A record without both dates gives a line that no ordinary expected summary matches, and the
    // null pointers are not followed.
    if (!start_date || !end_date)
        return "incomplete " + title;
    const std::string start = format_date_for_page_name(*start_date);
    const std::string end = format_date_for_page_name(*end_date);
    if (event.flag("all_day").value_or(false)) {
        return (start == end ? start : start + ".." + end) + " " + title;
    }
    // The end date appears only when it differs from the start: "2025-03-10 10:00..11:00 Event",
    // but "2025-12-31 23:30..2026-01-01 00:30 Event".
    return start + " " + event.text_or("start_time", "?") + ".." + (start == end ? "" : end + " ") +
           event.text_or("end_time", "?") + " " + title;
}

std::vector<std::string> summarize(const EventList& events) {
    std::vector<std::string> lines;
    for (const EventPtr& event : events)
        lines.push_back(summarize(*event));
    return lines;
}

std::string fixture(std::string_view name) {
    return read_file(std::filesystem::path(ORVELA_TEST_DATA_DIR) / "calendar" / name);
}

// The callback keeps `this`, so the object has to stay at the same address while the sink exists.
// Each line is copied into a string of its own.
DiagnosticCapture::DiagnosticCapture()
    : _sink([this](std::string_view line) { _lines.emplace_back(line); }) {}

bool DiagnosticCapture::contains(std::string_view fragment) const {
    for (const auto& line : _lines) {
        if (line.find(fragment) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace orvela::testing
