/*
 * Serves fixed calendar texts over HTTP on a free loopback port, from a thread of its own.
 * Handlers are registered and the port is bound before that thread starts, so url() is valid once
 * the constructor returns. One optional path holds its answer back until release(), with a mutex
 * and condition variable shared between the handler and the test.
 */
#include "support/feed_server.h"

#include <chrono>
#include <thread>

namespace orvela::testing {

FeedServer::FeedServer(std::map<std::string, std::string> feeds, std::string held_path,
                       std::string held_body) {
    for (auto& [path, body] : feeds) {
        _server.Get(path, [this, body](const httplib::Request&, httplib::Response& response) {
            if (on_request)
                on_request();
            response.set_content(body, "text/calendar");
        });
    }
    if (!held_path.empty()) {
        _server.Get(held_path, [this, body = std::move(held_body)](const httplib::Request&,
                                                                   httplib::Response& response) {
            std::unique_lock lock(_mutex);
            _held_requested = true;
            // The wait gives up the lock, so held_requested() and release() can run meanwhile. An
            // earlier release() lets the request through at once, and after 60 seconds the answer
            // is sent anyway.
            _changed.wait_for(lock, std::chrono::seconds(60), [this] { return _released; });
            response.set_content(body, "text/calendar");
        });
    }
    _port = _server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FeedServer::~FeedServer() {
    // Comes first so that a held request does not keep the join waiting for its time-out.
    release();
    _server.stop();
    _thread.join();
}

std::string FeedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

bool FeedServer::held_requested() {
    std::lock_guard lock(_mutex);
    return _held_requested;
}

void FeedServer::release() {
    {
        std::lock_guard lock(_mutex);
        _released = true;
    }
    _changed.notify_all();
}

}  // namespace orvela::testing
