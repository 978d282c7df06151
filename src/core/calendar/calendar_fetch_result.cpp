/*
 * Joins the failed sources in their stored order; with none, the text is empty.
 */
#include "core/calendar/calendar_fetch_result.h"

namespace orvela {

std::string CalendarFetchResult::failed_source_list() const {
    std::string list;
    for (const std::string& source : failed_sources) {
        // The separator goes in before a source, so nothing needs trimming after the last.
        if (!list.empty())
            list += ", ";
        list += source;
    }
    return list;
}

}  // namespace orvela
