/*
 * Creates libcurl easy handles after a one-time global setup, and supplies a write callback that
 * drops the data.
 */
#include "core/device/curl_handle.h"

#include <mutex>

namespace orvela {

CurlEasy new_curl_handle() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasy(curl_easy_init());
}

size_t discard_curl_body(char*, size_t size, size_t count, void*) {
    // libcurl aborts the transfer if the callback reports fewer bytes than it was given.
    return size * count;
}

}  // namespace orvela
