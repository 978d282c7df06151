// One Sync run assembled from the configuration store: detect the tablet, fetch the calendars,
// write the planner, put it on the tablet and remember which tablet document holds it. The
// caller hands in the calendars, the year, the zone and the sync manager; the layout, the
// tablet profile, the planner's path and name, the SSH password and the document record come
// from the store, unless the caller overrides the password or the tablet profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/calendar_fetcher.h"
#include "core/config/config_manager.h"
#include "core/device/sync_manager.h"
#include "core/planner/device_profile.h"
#include "core/workflow/run_progress.h"
#include "core/workflow/sync_workflow.h"
#include "core/workflow/workflow_log.h"

namespace orvela {

struct SyncRunInputs {
    // In list order; entries without an address are left out.
    std::vector<CalendarEntry> calendars;
    int year = 0;
    std::string time_zone;
    // Used instead of the stored `ssh_password` when set (empty: no password).
    std::optional<std::string> password;
    // Used instead of the stored `device_profile` when set; must outlive the run.
    const DeviceProfile* device = nullptr;
};

// Runs the Sync steps of run_sync_workflow with the store's settings, reporting through `log`
// and `control` (calendars read of all while fetching, planner bytes sent of all while
// uploading). A stored password that cannot be read gives a WARNING line and the run goes on
// without one. Never throws.
SyncRunReport run_sync(ConfigManager& config, const CalendarFetcher& fetcher,
                       RemarkableSyncManager& manager, const SyncRunInputs& inputs,
                       const WorkflowLog& log, const RunControl& control = {});

// The stored `ssh_password`; empty when none is stored. Throws CredentialStoreError when the
// credential store cannot be read.
std::string stored_ssh_password(const ConfigManager& config);
// The stored `sync_folder`, or default_sync_folder() when none is stored.
std::filesystem::path stored_sync_folder(const ConfigManager& config);

}  // namespace orvela
