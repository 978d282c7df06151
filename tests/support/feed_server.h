// Calendar feeds served on 127.0.0.1 for tests: fixed feeds answered at once, and one held feed
// answered only once the test lets it go; any other path is 404.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace orvela::testing {

class FeedServer {
  public:
    // `feeds` maps a path ("/good.ics") to its body; `held_path` (when not empty) answers with
    // `held_body` after release() or after a minute at most.
    explicit FeedServer(std::map<std::string, std::string> feeds, std::string held_path = {},
                        std::string held_body = {});
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    std::string url(const std::string& path) const;
    // Called on the server's thread before a fixed feed is served (set it between requests).
    std::function<void()> on_request;
    // Whether the held feed has been asked for.
    bool held_requested();
    void release();

  private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _held_requested = false;
    bool _released = false;
};

}  // namespace orvela::testing
