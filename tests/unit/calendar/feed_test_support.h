// Helpers for calendar tests: read a feed text, summarise records, capture diagnostic lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/event.h"
#include "core/utils/diagnostics.h"

namespace orvela::testing {

// Wraps VEVENT text (lines separated by \n) into a VCALENDAR with CRLF line ends.
std::string calendar(std::string_view body, std::string_view calendar_properties = "");

// One line per record: "2025-03-10 09:00..10:00 Title" (timed, in the chosen zone; the end
// date is written when it differs) or "2025-03-10..2025-03-11 Title" (all-day).
std::string summarize(const Event& event);
std::vector<std::string> summarize(const EventList& events);

// The contents of tests/data/calendar/<name>.
std::string fixture(std::string_view name);

// Collects the diagnostic lines written while it lives.
class DiagnosticCapture {
  public:
    DiagnosticCapture();
    const std::vector<std::string>& lines() const { return _lines; }
    bool contains(std::string_view fragment) const;

  private:
    std::vector<std::string> _lines;
    ScopedDiagnosticSink _sink;
};

}  // namespace orvela::testing
