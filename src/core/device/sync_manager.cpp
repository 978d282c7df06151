// State of the sync manager and the strategy that picks an upload route.
#include "core/device/sync_manager.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <thread>

#include "core/device/sync_messages.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// Holds the manager's set-up and decides how a planner reaches the tablet. `sync_document` is the
// outer entry that turns exceptions into a result; it calls `sync_to_device`, which probes the
// tablet, gets an ordered list of routes from `plan_upload_routes` and tries them until one
// succeeds. A route fails by throwing, which moves the loop to the next one. When the list is used
// up, the plan's own text becomes the error.
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Used when HOME is unset or empty; if the user database has no folder either, the current
    // directory serves.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::filesystem::current_path();
}

}  // namespace

// `remarkable_ip` is declared before `_endpoint` in the class and is therefore initialised first.
// That order matters: it copies the address before `endpoint` is moved from.
RemarkableSyncManager::RemarkableSyncManager(std::optional<std::filesystem::path> sync_folder,
                                             TabletEndpoint endpoint,
                                             std::filesystem::path known_hosts_file)
    : remarkable_ip(endpoint.address),
      _sync_folder(sync_folder ? *sync_folder : home_folder() / "Documents" / "reMarkable"),
      _endpoint(std::move(endpoint)),
      _known_hosts_file(known_hosts_file.empty() ? home_folder() / ".orvela" / "known_hosts"
                                                 : std::move(known_hosts_file)),
      _retry_wait([](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); }) {
    // An existing folder is fine; one that cannot be created makes the constructor throw.
    std::filesystem::create_directories(_sync_folder);
}

RemarkableSyncManager::~RemarkableSyncManager() = default;

// Exceptions from the sync end here: the message of a standard exception becomes the result's
// message, anything else becomes "Sync failed".
SyncResult RemarkableSyncManager::sync_document(const std::filesystem::path& local_pdf_path,
                                                const std::optional<std::string>& filename,
                                                const std::optional<std::string>& ssh_password,
                                                const std::optional<std::string>& stored_uuid,
                                                const ReplaceGuard& guard) {
    try {
        DeviceSyncResult result =
            sync_to_device(local_pdf_path, filename, ssh_password, stored_uuid, guard);
        if (!result.success)
            return {false, "Sync failed", std::nullopt, std::nullopt, std::nullopt};
        return {true, "\u2713 Document synced successfully", result.doc_uuid, result.guard_warning,
                result.ssh_fallback_reason};
    } catch (const std::exception& error) {
        return {false, error.what(), std::nullopt, std::nullopt, std::nullopt};
    } catch (...) {
        return {false, "Sync failed", std::nullopt, std::nullopt, std::nullopt};
    }
}

DeviceSyncResult RemarkableSyncManager::sync_to_device(
    const std::filesystem::path& local_pdf_path, const std::optional<std::string>& device_filename,
    const std::optional<std::string>& ssh_password, const std::optional<std::string>& stored_uuid,
    const ReplaceGuard& guard) {
    if (!detect_device().connected)
        throw SyncError(DEVICE_NOT_DETECTED_TEXT);
    std::error_code ignored;
    // The error-code overload answers false where the other would throw, so an inaccessible path
    // gets the same message as a missing file.
    if (!std::filesystem::is_regular_file(local_pdf_path, ignored)) {
        throw SyncError("Local PDF not found: " + local_pdf_path.string());
    }
    // An empty name counts as none: "/tmp/planner.pdf" is then sent as "planner.pdf".
    const std::string filename = device_filename && !device_filename->empty()
                                     ? *device_filename
                                     : local_pdf_path.filename().string();

    const bool web_available = _detect_web_interface();
    const bool ssh_open = _detect_ssh(true);
    // An empty password counts as no password, which selects the route without one.
    const bool has_password = ssh_password && !ssh_password->empty();

    const RoutePlan plan = plan_upload_routes(has_password, ssh_open, web_available);
    // Lives outside the loop so that a later web upload can report why SSH was not used.
    std::optional<std::string> ssh_failure;
    for (const UploadRoute route : plan.routes) {
        switch (route) {
            case UploadRoute::SshWithPassword:
                diagnostic("Using SSH upload (Developer Mode - enables file replacement)...");
                try {
                    return _sync_via_ssh(local_pdf_path, filename, ssh_password, stored_uuid,
                                         guard);
                } catch (const std::exception& error) {
                    diagnostic(std::string("SSH upload failed: ") + error.what());
                    ssh_failure = error.what();
                    if (web_available)
                        diagnostic("Falling back to web interface...");
                }
                break;
            case UploadRoute::WebInterface:
                diagnostic("Using web interface (no Developer Mode required)...");
                try {
                    _sync_via_web_interface(local_pdf_path, filename);
                    diagnostic("\u2713 Upload successful via web interface");
                    // A password was given but SSH was unavailable or failed, so nothing was
                    // replaced and earlier versions remain on the tablet.
                    if (has_password) {
                        diagnostic(
                            "Note: Used web interface fallback - old versions must be deleted "
                            "manually");
                    }
                    // There is no document UUID to return from this route. `ssh_failure` is empty
                    // when SSH was never tried, for example with its port closed.
                    return {true, std::nullopt, std::nullopt, ssh_failure};
                } catch (const std::exception& error) {
                    diagnostic(std::string("Web interface upload failed: ") + error.what());
                }
                break;
            // Reached only when the web interface was unavailable or has just failed, since a
            // successful web upload returns before it.
            case UploadRoute::SshWithoutPassword:
                diagnostic("Trying SSH upload...");
                try {
                    return _sync_via_ssh(local_pdf_path, filename, std::nullopt, stored_uuid,
                                         guard);
                } catch (const std::exception& error) {
                    diagnostic(std::string("SSH upload failed: ") + error.what());
                }
                break;
        }
    }
    // Also reached at once when the plan holds no routes. The single errors are only in the
    // diagnostics.
    throw SyncError(plan.failure_text);
}

// Depends only on its three arguments. With all three true the order is SSH with password, then
// web; without a password it is web, then SSH without one; with all false the list is empty.
RoutePlan plan_upload_routes(bool password_given, bool ssh_port_open, bool web_available) {
    RoutePlan plan;
    if (password_given && ssh_port_open)
        plan.routes.push_back(UploadRoute::SshWithPassword);
    if (web_available)
        plan.routes.push_back(UploadRoute::WebInterface);
    // The two SSH routes exclude each other, so a failed login with a password is never followed
    // by an attempt without one.
    if (!password_given && ssh_port_open) {
        plan.routes.push_back(UploadRoute::SshWithoutPassword);
    }
    // Chosen by the web probe alone: if only SSH was available and failed, the user still gets the
    // no-route text.
    plan.failure_text = web_available ? WEB_UPLOAD_FAILED_TEXT : NO_UPLOAD_ROUTE_TEXT;
    return plan;
}

}  // namespace orvela
