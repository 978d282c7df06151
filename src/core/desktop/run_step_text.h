// The step line of the Sync panel while a run goes: which step, with its count.
#pragma once

#include <string>

#include "core/workflow/run_progress.h"

namespace orvela::desktop {

// "Detecting tablet…", "Fetching calendars (2 of 5)…", "Generating planner…",
// "Uploading to tablet (42%)…"; empty for Done (the line is idle). A step without a count
// leaves the count out.
std::string run_step_text(const RunProgress& progress);

}  // namespace orvela::desktop
