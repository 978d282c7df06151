// What loading all calendar sources gave: the day map, and the sources that could not be
// loaded at all (neither fresh data nor a fresh cache of them), so that a run can tell a
// planner without some calendars from one without any.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar/day_map.h"
#include "core/calendar/import_report.h"
#include "core/utils/background_writes.h"

namespace orvela {

struct CalendarFetchResult {
    CalendarFetchResult() = default;
    // A day map whose sources all loaded (callers that have no failures to report).
    CalendarFetchResult(DayMap map) : day_map(std::move(map)) {}

    DayMap day_map;
    // How many sources were asked for (a source listed twice counts twice).
    size_t source_count = 0;
    // The sources that failed, as the caller gave them, in the caller's order. A source that
    // loaded but is empty, or that was served from its fresh cache, is not among them.
    std::vector<std::string> failed_sources;
    // What became of each source's events, in the caller's order.
    ImportReport report;
    // The sources' cache files, still being written while the caller goes on; finished when
    // the last copy of the result goes, or by wait_for_cache_writes.
    std::shared_ptr<BackgroundWrites> cache_writes;

    void wait_for_cache_writes() const {
        if (cache_writes)
            cache_writes->wait();
    }

    // Sources were asked for and not one of them could be loaded.
    bool all_failed() const { return source_count > 0 && failed_sources.size() == source_count; }
    // "a, b": the failed sources for a message.
    std::string failed_source_list() const;
};

}  // namespace orvela
