// The import report as console text: one block per source, lines in a fixed order, addresses
// with their credentials masked and text from the feeds made harmless for a terminal.
#pragma once

#include <string>

#include "core/calendar/import_report.h"

namespace orvela {

// Example of one source's block (every line ends with a line feed):
//   calendar 1 of 2: https://***@example.com/work.ics
//     result: read from the source
//     events read: 7 (series 1, changes to occurrences 2)
//     occurrences made: 12
//     outside the year: 1
//     skipped: 2 (unreadable date 1, cancelled 1)
//     times without a zone: Europe/Berlin
//     time zones by fallback: 1
//       "W. Europe Standard Time" -> Europe/Berlin (Windows name)
std::string import_report_text(const ImportReport& report);

}  // namespace orvela
