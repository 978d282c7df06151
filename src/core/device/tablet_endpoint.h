// Where the tablet answers: its address on the USB network link and its two ports.
#pragma once

#include <string>

namespace orvela {

// The tablet's fixed address on its USB network link.
inline constexpr const char* DEFAULT_TABLET_ADDRESS = "10.11.99.1";

struct TabletEndpoint {
    std::string address = DEFAULT_TABLET_ADDRESS;
    int ssh_port = 22;
    int web_port = 80;
};

}  // namespace orvela
