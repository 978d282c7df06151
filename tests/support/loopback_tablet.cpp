/*
 * Keeps two loopback ports reserved for the object's lifetime, so a test can switch between
 * refused and completed connections while the port numbers stay the same. The constructor binds
 * the SSH socket, then either binds a silent web socket or runs an HTTP server on its own thread.
 * plug() makes the bound SSH socket listen, and unplug() swaps it for a fresh bound one on the
 * same port. endpoint() reports the two numbers fixed at construction.
 */
#include "support/loopback_tablet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace orvela::testing {

namespace {

// A TCP socket bound to 127.0.0.1:`port` (0: any free port), not listening.
std::unique_ptr<FileDescriptor> bound_socket(int port) {
    auto socket =
        std::make_unique<FileDescriptor>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket->get() < 0)
        throw std::runtime_error("no socket");
    // Lets unplug() bind the same port again at once, even when earlier connections to it linger
    // in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(socket->get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port));
    return socket;
}

int port_of(const FileDescriptor& socket) {
    // After a bind to port 0 the kernel has picked the number, so it is read back from the socket;
    // sin_port is in network byte order.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace

LoopbackTablet::LoopbackTablet(bool web_interface) {
    _ssh_socket = bound_socket(0);
    _ssh_port = port_of(*_ssh_socket);
    if (!web_interface) {
        _closed_web_socket = bound_socket(0);
        _web_port = port_of(*_closed_web_socket);
        return;
    }
    _web = std::make_unique<httplib::Server>();
    // Handlers run on the server's threads while the test reads the counts from its own, which is
    // why the counters are atomic.
    _web->Get("/", [this](const httplib::Request&, httplib::Response& response) {
        ++_web_requests;
        response.set_content("<html>tablet</html>", "text/html");
    });
    _web->Post("/upload", [this](const httplib::Request&, httplib::Response& response) {
        ++_web_uploads;
        response.set_content("{}", "application/json");
    });
    // Binding comes before the thread starts, so the port number is already known when the
    // constructor returns.
    _web_port = _web->bind_to_any_port("127.0.0.1");
    _web_thread = std::thread([this] { _web->listen_after_bind(); });
    // Waits for the server loop to run, for about five seconds at most (5000 naps of 1 ms).
    for (int i = 0; i < 5000 && !_web->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackTablet::~LoopbackTablet() {
    if (_web) {
        // stop() makes listen_after_bind() return, so the join can end; destroying a thread that
        // is still joinable would terminate the process.
        _web->stop();
        _web_thread.join();
    }
}

void LoopbackTablet::plug() {
    if (_plugged)
        return;
    // The kernel completes connections into this backlog by itself, so no accept() call is needed.
    if (::listen(_ssh_socket->get(), 16) != 0)
        throw std::runtime_error("cannot listen on the SSH port");
    _plugged = true;
}

void LoopbackTablet::unplug() {
    if (!_plugged)
        return;
    // A listening socket cannot stop listening: close it and hold the port with a new one.
    _ssh_socket.reset();
    // The old descriptor has to be closed before this bind, because a port with a listening socket
    // on it cannot be bound again.
    _ssh_socket = bound_socket(_ssh_port);
    _plugged = false;
}

TabletEndpoint LoopbackTablet::endpoint() const {
    return {"127.0.0.1", _ssh_port, _web_port};
}

}  // namespace orvela::testing
