// Upload through the tablet's USB web interface: one multipart POST to /upload, which always
// makes a new document on the tablet.
#include <array>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "core/device/curl_handle.h"
#include "core/device/sync_manager.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// curl's upload counts, handed on when they move; the multipart body's headers count too.
int tell_upload_progress(void* data, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
    // The pointer is the &_upload_progress given as CURLOPT_XFERINFODATA. It passes through void*,
    // so this cast must name exactly the type of that member.
    auto& progress = *static_cast<std::function<void(std::uint64_t, std::uint64_t)>*>(data);
    // curl reports a total of 0 while the size is unknown; those calls are dropped, so the
    // receiver can divide by the total.
    if (total > 0 && sent >= 0)
        progress(static_cast<std::uint64_t>(sent), static_cast<std::uint64_t>(total));
    // Zero lets the transfer go on; a value such as 1 would make curl abort it.
    return 0;
}

}  // namespace

// Prepares one request, sends it and judges the answer, blocking until it is done. It returns true
// or throws: failures inside the try block leave as a SyncError with a common prefix, for example
// "Failed to sync via web interface: Upload failed with status 404".
bool RemarkableSyncManager::_sync_via_web_interface(const std::filesystem::path& local_path,
                                                    const std::string& device_filename) {
    try {
        diagnostic("Uploading " + local_path.filename().string() + " via web interface...");
        const auto base_url = web_interface_url();
        if (!base_url)
            throw SyncError("No web interface address is known");
        // Opened only as a test, so an unreadable file is reported before any request is built;
        // the temporary stream closes again at once.
        if (!std::ifstream(local_path, std::ios::binary)) {
            throw SyncError("Cannot read " + local_path.string());
        }

        CurlEasy curl = new_curl_handle();
        if (!curl)
            throw SyncError("Could not start an HTTP request");
        const std::string url = *base_url + "/upload";
        // Zero-filled, so an empty first character later means that curl left no message of its
        // own.
        std::array<char, CURL_ERROR_SIZE> error_text{};
        // An empty Expect header: without it every upload first waits for 100-continue.
        CurlList headers(curl_slist_append(nullptr, "Expect:"));
        CurlMime form(curl_mime_init(curl.get()));
        curl_mimepart* part = curl_mime_addpart(form.get());
        if (!headers || !form || !part)
            throw SyncError("Could not build the upload request");
        curl_mime_name(part, "file");
        if (curl_mime_filedata(part, local_path.c_str()) != CURLE_OK) {
            throw SyncError("Cannot read " + local_path.string());
        }
        // Must follow curl_mime_filedata, which sets the part's file name to that of the local
        // file; this replaces it with the name meant for the tablet.
        curl_mime_filename(part, device_filename.c_str());
        curl_mime_type(part, "application/pdf");

        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        // Bypasses any proxy, including one set in the environment, because the tablet is reached
        // directly over its USB link.
        curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
        // Seconds for the whole transfer, from connecting to the end of the answer, not for a
        // pause in it.
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
        // Keeps curl from using signals for timeouts, which would disturb a program with several
        // threads.
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        // curl keeps pointers to the header list and the form and does not copy them, so both must
        // live until curl_easy_perform returns.
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, form.get());
        curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_text.data());
        // Without a write function curl would print the answer's body to standard output.
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard_curl_body);
        // An empty std::function would throw when called, and the exception would have to pass
        // through curl's C code. curl calls the progress function only once CURLOPT_NOPROGRESS is
        // 0.
        if (_upload_progress) {
            curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, tell_upload_progress);
            curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &_upload_progress);
            curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        }
        const CURLcode code = curl_easy_perform(curl.get());
        if (code != CURLE_OK) {
            throw SyncError(error_text[0] ? error_text.data() : curl_easy_strerror(code));
        }
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        // An HTTP error still counts as CURLE_OK, since curl only reports whether the exchange
        // worked; a refusal by the tablet shows up here alone.
        if (status != 200 && status != 201) {
            throw SyncError("Upload failed with status " + std::to_string(status));
        }
    } catch (const std::exception& error) {
        throw SyncError(std::string("Failed to sync via web interface: ") + error.what());
    }
    diagnostic("Successfully uploaded to device via web interface");
    diagnostic("Note: Old versions of '" + device_filename + "' must be deleted manually");
    return true;
}

}  // namespace orvela
