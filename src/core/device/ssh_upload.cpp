// Replace-in-place over SSH: find the planner document placed on the tablet earlier and
// overwrite only its PDF, keeping its identifier (and so the handwriting on its pages), or
// create a new document; then restart the tablet's document service.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/device/remote_file.h"
#include "core/device/sync_manager.h"
#include "core/device/sync_messages.h"
#include "core/device/tablet_document_json.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// Puts a planner PDF on the tablet over one SSH connection, either into an existing document or as
// a new one. `_sync_via_ssh` drives the order: connect, look for the document by stored UUID and
// then by name, compare page counts, upload, restart the tablet's service. The other methods share
// `ssh_client`, which `_connect_ssh` fills and `DisconnectAtEnd` empties, so they work only
// between those two points. Connection and upload failures travel as exceptions and end the sync,
// while a failed search, clean-up or restart is only logged.
bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// A missing or non-boolean "deleted" counts as not deleted. The type check has to come before
// `get<bool>()`, which throws on another type; that exception would end the whole search in
// `_find_document_by_name`, not just skip one file.
bool is_deleted(const nlohmann::ordered_json& metadata) {
    const auto deleted = metadata.find("deleted");
    return deleted != metadata.end() && deleted->is_boolean() && deleted->get<bool>();
}

// Closes the connection when an upload ends, however it ends.
class DisconnectAtEnd {
  public:
    explicit DisconnectAtEnd(RemarkableSyncManager& manager) : _manager(manager) {}
    ~DisconnectAtEnd() { _manager._disconnect_ssh(); }
    DisconnectAtEnd(const DisconnectAtEnd&) = delete;
    DisconnectAtEnd& operator=(const DisconnectAtEnd&) = delete;

  private:
    // Held by reference, so the manager has to outlive this object; as a local of a manager method
    // it does.
    RemarkableSyncManager& _manager;
};

}  // namespace

// Returns true or throws SyncError; it never returns false. `retries` counts all attempts, the
// first included, so 2 means one attempt and at most one repeat. Only a network failure whose text
// contains "Connection reset" is repeated; every other SshError ends the loop at once.
bool RemarkableSyncManager::_connect_ssh(const std::optional<std::string>& password, int retries) {
    if (ssh_client && ssh_client->is_active())
        return true;
    // A session that is no longer active is dropped first, together with the SFTP channel it owns,
    // so nothing can go on using it while a new one is opened.
    ssh_client.reset();

    SshConnectOptions options;
    options.host = remarkable_ip;
    options.port = _endpoint.ssh_port;
    options.user = remarkable_user;
    options.password = password.value_or("");
    options.known_hosts_file = _known_hosts_file;
    options.timeout_seconds = 15;

    // This text reaches the user only when `retries` is 0 or less and the loop body never runs.
    std::string failure = "No connection attempt was made";
    for (int attempt = 0; attempt < retries; ++attempt) {
        if (attempt == 0) {
            diagnostic("Connecting to reMarkable via SSH at " + remarkable_ip + "...");
        } else {
            diagnostic("Retrying SSH connection (attempt " + std::to_string(attempt + 1) + "/" +
                       std::to_string(retries) + ")...");
        }
        try {
            ssh_client = std::make_unique<SshSession>(options);
            diagnostic("SSH connection established");
            return true;
        } catch (const SshError& error) {
            ssh_client.reset();
            // A rejected login would be rejected again with the same password, so there is no
            // second attempt, and a fixed text replaces the library's message.
            if (error.kind() == SshFailure::Authentication) {
                failure = SSH_AUTHENTICATION_FAILED_TEXT;
                break;
            }
            failure = error.what();
            if (error.kind() == SshFailure::Network && contains(failure, "Connection reset") &&
                attempt + 1 < retries) {
                // The wait grows by two seconds per attempt: 3 s after attempt 0, 5 s after
                // attempt 1. With `retries` at 2 only the 3 s wait can occur, because the last
                // attempt fails without waiting.
                const int wait = 3 + 2 * attempt;
                diagnostic("Connection reset, waiting " + std::to_string(wait) +
                           "s before retry...");
                _retry_wait(std::chrono::seconds(wait));
                continue;
            }
            break;
        }
    }
    ssh_client.reset();
    // The message text decides here, not the error kind: a reset that used up the attempts and a
    // refused connection both get the developer mode text.
    if (contains(failure, "Connection reset") || contains(failure, "Connection refused")) {
        throw SyncError(developer_mode_text(failure));
    }
    throw SyncError("SSH Connection Failed: " + failure);
}

void RemarkableSyncManager::_disconnect_ssh() {
    ssh_client.reset();
}

// Gives the UUID of the first document that is not deleted and whose visible name equals `name`
// exactly. An error gives nothing, just like no match, so the caller then creates a new document
// and overwrites none.
std::optional<std::string> RemarkableSyncManager::_find_document_by_name(const std::string& name) {
    if (!ssh_client)
        return std::nullopt;
    try {
        // The name stays data: the metadata files are listed and read over SFTP and compared
        // here; no remote command ever sees it.
        SftpChannel& sftp = ssh_client->sftp();
        std::vector<std::string> files;
        for (std::string& file : sftp.list_directory(remarkable_xochitl_path)) {
            const std::string suffix = ".metadata";
            // The size test keeps the subtraction from wrapping below zero on short names, and
            // being strict it also drops a file called just ".metadata".
            if (file.size() > suffix.size() &&
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
                files.push_back(std::move(file));
            }
        }
        // The server lists names in no particular order. Sorting makes the choice repeatable when
        // several documents share the name: the lowest UUID wins.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            // 9 is the length of ".metadata": a 45-character file name leaves the 36 characters of
            // the UUID.
            const std::string doc_uuid = file.substr(0, file.size() - 9);
            if (!is_document_uuid(doc_uuid))
                continue;
            const std::string path = remarkable_xochitl_path + "/" + file;
            const auto text = sftp.read_file(path);
            if (!text)
                continue;  // removed since the listing
            // With exceptions switched off, broken JSON yields a discarded value that is not an
            // object, so one damaged file is skipped and the search goes on.
            const auto metadata = nlohmann::ordered_json::parse(*text, nullptr, false);
            if (!metadata.is_object())
                continue;  // not a document this search can match
            const auto visible_name = metadata.find("visibleName");
            if (visible_name == metadata.end() || !visible_name->is_string() ||
                visible_name->get<std::string>() != name) {
                continue;
            }
            if (is_deleted(metadata)) {
                diagnostic("Skipping deleted document: " + path);
                continue;
            }
            diagnostic("Found existing non-deleted document with UUID: " + doc_uuid);
            return doc_uuid;
        }
        diagnostic("No non-deleted documents found with name '" + name + "'");
        return std::nullopt;
    } catch (const std::exception& error) {
        diagnostic(std::string("Error searching for document: ") + error.what());
        return std::nullopt;
    }
}

// Returns true or throws SyncError; a missing local file or a lost connection is also turned into
// that type. It serves both replacing and creating, since only the UUID in the remote path
// differs.
bool RemarkableSyncManager::_upload_pdf_via_ssh(const std::filesystem::path& local_pdf_path,
                                                const std::string& doc_uuid) {
    try {
        const std::string remote = _remote_path(doc_uuid, ".pdf");
        diagnostic("Uploading PDF to " + remote + "...");
        if (!ssh_client)
            throw SyncError("Not connected");
        // Taken before the transfer: a planner rewritten while it is sent arrives with another
        // length and is not put in place.
        const std::uintmax_t local_size = std::filesystem::file_size(local_pdf_path);
        put_file_in_place(
            *ssh_client, remote,
            [&](SftpChannel& sftp, const std::string& partial) {
                // The data goes to the `partial` path handed in, not to `remote`. The total
                // reported with each step is the size measured beforehand, so it stays constant
                // during the transfer.
                sftp.upload_file(local_pdf_path, partial, [this, local_size](std::uint64_t sent) {
                    if (_upload_progress)
                        _upload_progress(sent, local_size);
                });
            },
            local_size);
    } catch (const std::exception& error) {
        throw SyncError(std::string("Failed to upload PDF via SSH: ") + error.what());
    }
    diagnostic("PDF uploaded successfully");
    return true;
}

// Called from a catch block that rethrows the upload's error afterwards. Nothing may escape from
// here, or it would take the place of that error, so failures are only logged.
void RemarkableSyncManager::_remove_new_document(const std::string& doc_uuid) {
    if (!ssh_client)
        return;
    try {
        SftpChannel& sftp = ssh_client->sftp();
        // The metadata first: without it the tablet lists nothing, whatever else stays.
        bool removed = false;
        // `remove` stands left of `||` so that it runs for each extension; the other way round,
        // the first success would skip the remaining files. If only the PDF had been written, the
        // results false, false, true still give true.
        for (const char* extension : {".metadata", ".content", ".pdf"})
            removed = sftp.remove(_remote_path(doc_uuid, extension)) || removed;
        if (removed)
            diagnostic("Removed the unfinished document " + doc_uuid);
    } catch (const std::exception& error) {
        diagnostic(std::string("Warning: Could not remove the unfinished document ") + doc_uuid +
                   ": " + error.what());
    }
}

// Reports failure as false and does not throw, because the document is already on the tablet by
// then and the sync still counts as done.
bool RemarkableSyncManager::_restart_xochitl() {
    diagnostic("Restarting xochitl service...");
    try {
        if (!ssh_client)
            throw SyncError("Not connected");
        ssh_client->run_command("systemctl restart xochitl");
        diagnostic("Service restarted");
        return true;
    } catch (const std::exception& error) {
        diagnostic(std::string("Warning: Could not restart xochitl: ") + error.what());
        return false;
    }
}

DeviceSyncResult RemarkableSyncManager::_sync_via_ssh(const std::filesystem::path& local_path,
                                                      const std::string& device_filename,
                                                      const std::optional<std::string>& password,
                                                      const std::optional<std::string>& stored_uuid,
                                                      const ReplaceGuard& guard) {
    // Declared outside the try block, so the connection closes only after the handlers below have
    // run. `_remove_new_document` still needs it while an exception is on its way out.
    DisconnectAtEnd disconnect(*this);
    try {
        _connect_ssh(password, 2);
        const std::string name = document_name_from_filename(device_filename);
        DeviceSyncResult result;
        result.success = true;

        std::optional<std::string> doc_uuid;
        // When replacing is not allowed, both searches are skipped, `doc_uuid` stays empty and the
        // code below creates a new document.
        if (guard.allow_replace) {
            // The stored UUID goes first because it still matches after the document was renamed
            // on the tablet; the name search is the fallback.
            if (stored_uuid && !stored_uuid->empty()) {
                if (_find_document_by_uuid(*stored_uuid)) {
                    doc_uuid = *stored_uuid;
                    diagnostic("Matched document by stored UUID: " + *stored_uuid);
                } else {
                    diagnostic("Stored UUID " + *stored_uuid +
                               " not found on device, searching by name...");
                }
            }
            if (!doc_uuid)
                doc_uuid = _find_document_by_name(name);
            if (doc_uuid && guard.page_count > 0) {
                const auto pages = _document_page_count(*doc_uuid);
                // An unknown page count on the tablet does not block the replacement; only two
                // known, different counts do. With 400 pages on the tablet and 380 in the new
                // planner, `doc_uuid` is cleared and the earlier document stays untouched.
                if (pages && *pages != guard.page_count) {
                    result.guard_warning =
                        "The planner on the tablet has " + std::to_string(*pages) +
                        " pages and the new one " + std::to_string(guard.page_count) +
                        ", so it was uploaded as a new document instead of replacing the "
                        "earlier one; the earlier planner keeps its handwritten notes.";
                    diagnostic("Page count differs (" + std::to_string(*pages) + " on device, " +
                               std::to_string(guard.page_count) +
                               " new) - creating a new document to keep notes on their pages");
                    doc_uuid.reset();
                }
            }
        }

        if (doc_uuid) {
            diagnostic("Replacing existing document '" + name + "' (UUID: " + *doc_uuid + ")");
            // No clean-up follows a failure here, unlike in the branch below: this document
            // existed before and holds the user's notes, so its files must not be removed.
            _upload_pdf_via_ssh(local_path, *doc_uuid);
            _update_document_timestamp(*doc_uuid);
            diagnostic("\u2713 PDF replaced - handwritten notes preserved!");
        } else {
            doc_uuid = new_document_uuid();
            diagnostic("Creating new document '" + name + "' (UUID: " + *doc_uuid + ")");
            // The tablet lists a document by its metadata: it comes last, once the PDF and
            // the content file are whole, and a failed upload takes back what it wrote.
            try {
                diagnostic("Uploading PDF file...");
                _upload_pdf_via_ssh(local_path, *doc_uuid);
                diagnostic("Creating metadata files...");
                _create_document_metadata(device_filename, *doc_uuid);
            } catch (...) {
                // Removes only files under the UUID generated just above, so no earlier document
                // is touched; the rethrow then passes the original error on.
                _remove_new_document(*doc_uuid);
                throw;
            }
            diagnostic("\u2713 New document created!");
        }

        diagnostic("Restarting reMarkable UI to show new document...");
        if (_restart_xochitl()) {
            diagnostic("\u2713 UI restarted - document should appear shortly");
        } else {
            diagnostic(
                "\u26a0 UI restart may have failed - try manually restarting your reMarkable");
        }
        result.doc_uuid = doc_uuid;
        return result;
    } catch (const std::exception& error) {
        // Prefixes add up as the error climbs, for example "Failed to sync via SSH: Failed to
        // upload PDF via SSH: Not connected".
        throw SyncError(std::string("Failed to sync via SSH: ") + error.what());
    }
}

}  // namespace orvela
