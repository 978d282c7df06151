// RAII over the libcurl handles that device sync uses.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace orvela {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

// A fresh easy handle (libcurl initialised once per process); null when libcurl fails.
CurlEasy new_curl_handle();

// Discards a response body.
size_t discard_curl_body(char* data, size_t size, size_t count, void* user);

}  // namespace orvela
