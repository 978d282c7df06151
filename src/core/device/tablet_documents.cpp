// The tablet's per-document files, read and written over SFTP on the open connection.
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/device/remote_file.h"
#include "core/device/sync_manager.h"
#include "core/device/tablet_document_json.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

std::string now_timestamp() {
    return tablet_timestamp(std::chrono::system_clock::now());
}

}  // namespace

std::string RemarkableSyncManager::_remote_path(const std::string& doc_uuid,
                                                const std::string& extension) const {
    // Identifiers come from the configuration file and from the tablet's listing: only the
    // canonical form may become part of a remote path.
    if (!is_document_uuid(doc_uuid))
        throw SyncError("Invalid document identifier: " + doc_uuid);
    return remarkable_xochitl_path + "/" + doc_uuid + extension;
}

bool RemarkableSyncManager::_find_document_by_uuid(const std::string& doc_uuid) {
    if (!ssh_client)
        return false;
    try {
        if (!is_document_uuid(doc_uuid)) {
            diagnostic("No document found with UUID: " + doc_uuid);
            return false;
        }
        const auto text = ssh_client->sftp().read_file(_remote_path(doc_uuid, ".metadata"));
        if (!text) {
            diagnostic("No document found with UUID: " + doc_uuid);
            return false;
        }
        const auto metadata = nlohmann::ordered_json::parse(*text);
        if (metadata.value("deleted", false)) {
            diagnostic("Document UUID " + doc_uuid + " exists but is deleted");
            return false;
        }
        diagnostic("Found existing document by UUID: " + doc_uuid + " ('" +
                   metadata.value("visibleName", std::string("unknown")) + "')");
        return true;
    } catch (const std::exception& error) {
        diagnostic(std::string("Error checking document by UUID: ") + error.what());
        return false;
    }
}

bool RemarkableSyncManager::_create_document_metadata(const std::string& filename,
                                                      const std::string& doc_uuid) {
    try {
        if (!ssh_client)
            throw SyncError("Not connected");
        const std::string last_modified = now_timestamp();
        const auto metadata =
            new_document_metadata(document_name_from_filename(filename), last_modified);
        const auto content = new_document_content();
        // The content first and the metadata last: the tablet lists a document by its
        // metadata, so it must find everything else in place by then.
        for (const auto& file : {std::pair{".content", to_tablet_json(content)},
                                 std::pair{".metadata", to_tablet_json(metadata)}}) {
            const std::string& text = file.second;
            put_file_in_place(
                *ssh_client, _remote_path(doc_uuid, file.first),
                [&text](SftpChannel& sftp, const std::string& partial) {
                    sftp.write_file(partial, text);
                },
                text.size());
        }
    } catch (const std::exception& error) {
        throw SyncError(std::string("Failed to create metadata: ") + error.what());
    }
    diagnostic("Metadata created successfully");
    return true;
}

bool RemarkableSyncManager::_update_document_timestamp(const std::string& doc_uuid) {
    try {
        if (!ssh_client)
            throw SyncError("Not connected");
        SftpChannel& sftp = ssh_client->sftp();
        const std::string path = _remote_path(doc_uuid, ".metadata");
        const auto text = sftp.read_file(path);
        if (!text)
            throw SyncError("No such file " + path);
        auto metadata = nlohmann::ordered_json::parse(*text);
        if (!metadata.is_object())
            throw SyncError("Metadata is not a JSON object: " + path);
        if (mark_document_changed(metadata, now_timestamp())) {
            diagnostic("Document was in trash - moving to root");
        }
        // Written aside and moved over the old file: a cut cable never leaves the document
        // that holds the handwriting with a half-written metadata file.
        const std::string updated = to_tablet_json(metadata);
        put_file_in_place(
            *ssh_client, path,
            [&updated](SftpChannel& channel, const std::string& partial) {
                channel.write_file(partial, updated);
            },
            updated.size());
        return true;
    } catch (const std::exception& error) {
        diagnostic(std::string("Warning: Could not update timestamp: ") + error.what());
        return false;
    }
}

std::optional<int> RemarkableSyncManager::_document_page_count(const std::string& doc_uuid) {
    try {
        if (!ssh_client)
            return std::nullopt;
        const auto text = ssh_client->sftp().read_file(_remote_path(doc_uuid, ".content"));
        if (!text)
            return std::nullopt;
        const auto content = nlohmann::json::parse(*text);
        const auto count = content.find("pageCount");
        if (content.is_object() && count != content.end() && count->is_number_integer() &&
            count->get<long long>() > 0) {
            return static_cast<int>(count->get<long long>());
        }
    } catch (const std::exception&) {
        // An unreadable content file gives no page count; the tablet has not set one.
    }
    return std::nullopt;
}

}  // namespace orvela
