// A stand-in for the tablet on 127.0.0.1 that tests plug in and pull out: its SSH port is a
// socket that listens while plugged (connections complete, nothing is read or sent) and is
// bound but not listening while unplugged (connections are refused at once); its web interface,
// when wanted, answers GET / and POST /upload with 200 and counts them.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/device/tablet_endpoint.h"
#include "core/utils/file_descriptor.h"

namespace orvela::testing {

class LoopbackTablet {
  public:
    // Starts unplugged.
    explicit LoopbackTablet(bool web_interface = false);
    ~LoopbackTablet();
    LoopbackTablet(const LoopbackTablet&) = delete;
    LoopbackTablet& operator=(const LoopbackTablet&) = delete;

    void plug();
    void unplug();
    bool plugged() const { return _plugged; }
    // GET requests the web interface has answered.
    int web_requests() const { return _web_requests; }
    // Uploads the web interface has taken.
    int web_uploads() const { return _web_uploads; }
    // Both ports on 127.0.0.1; the web port refuses connections without a web interface.
    TabletEndpoint endpoint() const;

  private:
    std::unique_ptr<FileDescriptor> _ssh_socket;
    int _ssh_port = 0;
    bool _plugged = false;
    // Without a web interface: a bound socket that keeps its port closed.
    std::unique_ptr<FileDescriptor> _closed_web_socket;
    int _web_port = 0;
    std::unique_ptr<httplib::Server> _web;
    std::thread _web_thread;
    std::atomic<int> _web_requests{0};
    std::atomic<int> _web_uploads{0};
};

}  // namespace orvela::testing
