// Probes: is the tablet on its USB link, and which upload route answers. They never throw.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "core/device/curl_handle.h"
#include "core/device/sync_manager.h"
#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// Whether a TCP connection to address:port is established within `timeout`. Nothing is sent.
bool tcp_port_open(const std::string& address, int port, std::chrono::milliseconds timeout) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    // The range is checked on the int itself, because the cast above wraps: 65558 would become
    // port 22. inet_pton takes numeric IPv4 text, so a host name gives false here without a
    // lookup.
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) {
        return false;
    }
    // Non-blocking, so the wait is bounded by poll below and not by the system's own connect
    // timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool open = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        open = true;
    } else if (errno == EINPROGRESS) {
        pollfd watch{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // poll also reports the socket as ready when the connection was refused, so SO_ERROR
        // decides: 0 means connected. A timeout makes poll return 0 and leaves open false.
        if (::poll(&watch, 1, static_cast<int>(timeout.count())) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            open = true;
        }
    }
    ::close(fd);
    return open;
}

// The next address of the same subnet (last part one higher), if there is one.
std::optional<std::string> next_address(const std::string& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return std::nullopt;
    // In host byte order, adding 1 raises the last part: an address ending in 1 gives the one
    // ending in 2. One ending in 255 has no successor, as the addition would carry into the part
    // before it.
    const uint32_t host = ntohl(parsed.s_addr);
    if ((host & 0xffu) == 0xffu)
        return std::nullopt;
    in_addr next{};
    next.s_addr = htonl(host + 1);
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &next, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

// GET / answered with status 200 (after redirects) within one second.
bool web_root_answers(const std::string& base_url) {
    CurlEasy curl = new_curl_handle();
    if (!curl)
        return false;
    const std::string url = base_url + "/";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Keeps proxy settings from the environment out of the way, so the request goes straight to
    // the address.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    // The limit covers the whole transfer, redirects included. NOSIGNAL below keeps libcurl from
    // using signals for timeouts, which do not suit a multi-threaded program.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 1000L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // Without a callback libcurl would write the page to standard output.
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard_curl_body);
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        return false;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
}

std::string web_base_url(const std::string& address, int port) {
    std::string url = "http://" + address;
    if (port != 80)
        url += ":" + std::to_string(port);
    return url;
}

}  // namespace

bool RemarkableSyncManager::is_device_reachable() {
    return tcp_port_open(remarkable_ip, _endpoint.ssh_port, std::chrono::milliseconds(500));
}

// Same probe as is_device_reachable, but with twice the wait.
bool RemarkableSyncManager::_detect_ssh(bool) {
    return tcp_port_open(remarkable_ip, _endpoint.ssh_port, std::chrono::milliseconds(1000));
}

bool RemarkableSyncManager::_detect_web_interface() {
    std::vector<std::string> addresses{remarkable_ip};
    if (auto second = next_address(remarkable_ip))
        addresses.push_back(*second);
    // The configured address comes first, and the first one that answers ends the search.
    for (const std::string& address : addresses) {
        const std::string url = web_base_url(address, _endpoint.web_port);
        if (!web_root_answers(url))
            continue;
        bool first_time = false;
        {
            // The URL and the logged flag change together under the lock; the diagnostic waits
            // until the lock is released and is skipped if the flag was already set.
            std::lock_guard lock(_web_mutex);
            _web_interface_url = url;
            first_time = !_web_interface_logged;
            _web_interface_logged = true;
        }
        if (first_time)
            diagnostic("Detected reMarkable web interface at " + url);
        return true;
    }
    return false;
}

DetectResult RemarkableSyncManager::detect_device() {
    // The web probes run only when the SSH port is open, so an absent tablet costs about half a
    // second and not up to two seconds more.
    if (!is_device_reachable())
        return {false, std::nullopt};
    if (_detect_web_interface())
        return {true, CONNECTION_INFO_WEB};
    return {true, CONNECTION_INFO_SSH};
}

std::optional<std::string> RemarkableSyncManager::web_interface_url() const {
    // The caller's copy is made while the lock is still held.
    std::lock_guard lock(_web_mutex);
    return _web_interface_url;
}

}  // namespace orvela
