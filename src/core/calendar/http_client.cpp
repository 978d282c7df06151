/*
 * Performs one blocking HTTP GET with libcurl and returns status, reason and body. http_get sets
 * up the handle and lends a Transfer on its stack to two callbacks: on_body fills the body and
 * enforces the size limit, on_header picks up the reason phrase. The status is read from curl
 * after the transfer. Failures of the transfer are thrown as std::runtime_error, while an HTTP
 * error such as 404 is a normal result that the caller must check.
 */
#include "core/calendar/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/calendar/local_file.h"

namespace orvela {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Global initialisation is not thread-safe in every libcurl, so the first of several concurrent
// requests does it and the others wait.
void ensure_curl_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    HttpResponse response;
    size_t max_body_bytes = 0;
    bool too_large = false;
};

// Counts the bytes as they arrive (after any decompression), whatever Content-Length said or
// whether there was one (chunked bodies, bodies that end when the connection closes).
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A limit of 0 means none. With a limit of 1000 and 900 bytes held, a piece of 200 is refused
    // whole; a piece of 100 still fits.
    if (transfer->max_body_bytes &&
        transfer->response.body.size() + bytes > transfer->max_body_bytes) {
        // Tells http_get that the abort was its own, since curl reports just a failed write.
        transfer->too_large = true;
        return 0;  // aborts the transfer
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // "HTTP/1.1 404 Not Found": each response of a redirect chain starts a new status line.
    if (line.rfind("HTTP/", 0) == 0) {
        std::string_view rest = line.substr(
            line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
        const size_t space = rest.find(' ');
        std::string_view reason = space == std::string_view::npos ? "" : rest.substr(space + 1);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) {
            reason.remove_suffix(1);
        }
        // Replaces the phrase of an earlier response, so after a redirect the last one remains.
        // "HTTP/1.1 404 Not Found" leaves "Not Found"; a line without a phrase leaves it empty.
        transfer->response.reason.assign(reason);
    }
    // Any other number would make curl abort the transfer.
    return size * count;
}

}  // namespace

HttpResponse http_get(const HttpGetRequest& request) {
    // curl reads a time-out of 0 as none at all.
    if (request.timeout.count() <= 0)
        throw std::runtime_error("Timed out before the request could be sent");
    ensure_curl_initialised();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        throw std::runtime_error("The HTTP client could not be started");
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, CurlListDeleter> headers;
    for (const std::string& header : request.headers) {
        curl_slist* list = curl_slist_append(headers.get(), header.c_str());
        if (!list)
            throw std::runtime_error("Out of memory while building the request");
        // Appending to a non-empty list returns the same head, so ownership is released before the
        // reset; otherwise the list would be freed while still in use. On failure the old list
        // stays owned and is freed by the throw.
        headers.release();
        headers.reset(list);
    }

    Transfer transfer;
    transfer.max_body_bytes = request.max_body_bytes;
    // Must outlive the transfer; it starts empty so that a first character shows whether curl
    // wrote a message.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Covers the whole transfer, redirects included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode result = curl_easy_perform(curl);
    // Checked before `result`, which is an error in this case too but would give a less helpful
    // message.
    if (transfer.too_large) {
        throw std::runtime_error("The response is larger than the limit of " +
                                 describe_byte_limit(request.max_body_bytes));
    }
    if (result != CURLE_OK) {
        throw std::runtime_error(error[0] ? error : curl_easy_strerror(result));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    // A member of a local is not moved implicitly; without std::move the body would be copied.
    return std::move(transfer.response);
}

}  // namespace orvela
