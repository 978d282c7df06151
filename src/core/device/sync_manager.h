// RemarkableSyncManager: the one object through which the application talks to the tablet.
// Its methods are spread over files by concern: detection.cpp (probes), tablet_documents.cpp
// (the per-document files over SFTP), ssh_upload.cpp (replace-in-place over SSH),
// web_upload.cpp (the USB web interface) and sync_manager.cpp (state and strategy).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/device/ssh_session.h"
#include "core/device/tablet_endpoint.h"

namespace orvela {

// A failure of an upload step; its message is meant for the user.
class SyncError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the handwriting guard knows about the planner being uploaded. The tablet keeps
// handwriting per page, so a planner whose pages moved must not replace the earlier one.
struct ReplaceGuard {
    // False: never replace an existing document, always make a new one.
    bool allow_replace = true;
    // Pages of the new planner; 0 when unknown (no page-count check).
    int page_count = 0;
};

// Result of detect_device: connected, and "USB Web Interface" or "USB Connected".
struct DetectResult {
    bool connected = false;
    std::optional<std::string> connection_info;
};

// Result of sync_to_device and _sync_via_ssh.
struct DeviceSyncResult {
    bool success = false;
    // The tablet document now holding the planner; absent after a web upload.
    std::optional<std::string> doc_uuid;
    // Set when the handwriting guard made a new document instead of replacing one.
    std::optional<std::string> guard_warning;
    // Set when the SSH upload failed and the web interface took the planner instead, as a new
    // document: the SSH upload's error message.
    std::optional<std::string> ssh_fallback_reason;
};

// Result of sync_document: success, message for the activity log, identifier.
struct SyncResult {
    bool success = false;
    std::string message;
    std::optional<std::string> doc_uuid;
    std::optional<std::string> guard_warning;
    std::optional<std::string> ssh_fallback_reason;
};

// The upload routes tried by sync_to_device, in order, for the answers of its probes.
enum class UploadRoute { SshWithPassword, WebInterface, SshWithoutPassword };

struct RoutePlan {
    std::vector<UploadRoute> routes;
    // The text when every route fails: the web-failure text when the web interface answered,
    // else the no-route text.
    std::string failure_text;
};

RoutePlan plan_upload_routes(bool password_given, bool ssh_port_open, bool web_available);

inline constexpr const char* CONNECTION_INFO_WEB = "USB Web Interface";
inline constexpr const char* CONNECTION_INFO_SSH = "USB Connected";

class RemarkableSyncManager {
  public:
    // `sync_folder`: the local folder for planners, created when missing (default
    // ~/Documents/reMarkable). `known_hosts_file`: where the tablet's SSH host key is kept
    // (default ~/.orvela/known_hosts).
    explicit RemarkableSyncManager(std::optional<std::filesystem::path> sync_folder = {},
                                   TabletEndpoint endpoint = {},
                                   std::filesystem::path known_hosts_file = {});
    ~RemarkableSyncManager();
    RemarkableSyncManager(const RemarkableSyncManager&) = delete;
    RemarkableSyncManager& operator=(const RemarkableSyncManager&) = delete;

    // Detection (never throws).
    bool is_device_reachable();
    DetectResult detect_device();
    bool _detect_web_interface();
    bool _detect_ssh(bool lightweight = true);

    // Strategy.
    SyncResult sync_document(const std::filesystem::path& local_pdf_path,
                             const std::optional<std::string>& filename,
                             const std::optional<std::string>& ssh_password,
                             const std::optional<std::string>& stored_uuid,
                             const ReplaceGuard& guard = {});
    // Throws SyncError with one of the user texts.
    DeviceSyncResult sync_to_device(const std::filesystem::path& local_pdf_path,
                                    const std::optional<std::string>& device_filename,
                                    const std::optional<std::string>& ssh_password,
                                    const std::optional<std::string>& stored_uuid,
                                    const ReplaceGuard& guard = {});
    bool _sync_via_web_interface(const std::filesystem::path& local_path,
                                 const std::string& device_filename);

    // SSH upload.
    DeviceSyncResult _sync_via_ssh(const std::filesystem::path& local_path,
                                   const std::string& device_filename,
                                   const std::optional<std::string>& password,
                                   const std::optional<std::string>& stored_uuid,
                                   const ReplaceGuard& guard = {});
    bool _connect_ssh(const std::optional<std::string>& password, int retries = 2);
    void _disconnect_ssh();
    std::optional<std::string> _find_document_by_name(const std::string& name);
    bool _upload_pdf_via_ssh(const std::filesystem::path& local_pdf_path,
                             const std::string& doc_uuid);
    bool _restart_xochitl();
    // Takes a new document's files off the tablet again after its upload failed.
    void _remove_new_document(const std::string& doc_uuid);

    // Tablet document files (need an open connection).
    bool _find_document_by_uuid(const std::string& doc_uuid);
    bool _create_document_metadata(const std::string& filename, const std::string& doc_uuid);
    bool _update_document_timestamp(const std::string& doc_uuid);
    // pageCount of the document's .content when the tablet has set it (above 0).
    std::optional<int> _document_page_count(const std::string& doc_uuid);

    // State.
    const std::filesystem::path& sync_folder() const { return _sync_folder; }
    const TabletEndpoint& endpoint() const { return _endpoint; }
    const std::filesystem::path& known_hosts_file() const { return _known_hosts_file; }
    std::optional<std::string> web_interface_url() const;
    bool has_ssh_connection() const { return ssh_client != nullptr; }
    // Told the bytes of the planner sent so far and the bytes to send, during the SSH and the
    // web upload (an upload that falls back starts again from 0). Set it between syncs.
    void set_upload_progress(
        std::function<void(std::uint64_t sent, std::uint64_t total)> progress) {
        _upload_progress = std::move(progress);
    }
    // Waits before a retry after "Connection reset" (tests replace it).
    void set_retry_wait(std::function<void(std::chrono::seconds)> wait) {
        _retry_wait = std::move(wait);
    }

    const std::string remarkable_ip;
    const std::string remarkable_user = "root";
    const std::string remarkable_xochitl_path = "/home/root/.local/share/remarkable/xochitl";

  private:
    std::string _remote_path(const std::string& doc_uuid, const std::string& extension) const;

    std::filesystem::path _sync_folder;
    TabletEndpoint _endpoint;
    std::filesystem::path _known_hosts_file;
    std::unique_ptr<SshSession> ssh_client;
    std::function<void(std::chrono::seconds)> _retry_wait;
    std::function<void(std::uint64_t, std::uint64_t)> _upload_progress;

    mutable std::mutex _web_mutex;
    std::optional<std::string> _web_interface_url;
    bool _web_interface_logged = false;
};

}  // namespace orvela
