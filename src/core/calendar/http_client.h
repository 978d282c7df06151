// One HTTP GET over libcurl: headers, a time-out, redirects, a cap on the body size.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvela {

struct HttpGetRequest {
    std::string url;
    std::vector<std::string> headers;          // "Name: value"
    std::chrono::milliseconds timeout{30000};  // for the whole transfer; must be positive
    size_t max_body_bytes = 0;                 // 0: no cap; counts the bytes received
};

struct HttpResponse {
    long status = 0;
    std::string reason;  // reason phrase of the final status line
    std::string body;
};

// Follows redirects (http and https only). Throws std::runtime_error with a readable message
// when no response arrives (connection, time-out, body over the cap). Any status is returned.
HttpResponse http_get(const HttpGetRequest& request);

}  // namespace orvela
