/*
 * Binds the tablet's address and two ports to the caller's endpoint, checking each value during
 * parsing.
 */
#include "cli/tablet_options.h"

namespace orvela::cli {

void add_tablet_endpoint_options(CLI::App* command, TabletEndpoint& endpoint) {
    // The endpoint must already hold its defaults, as capture_default_str copies the current value
    // into the help, and must outlive parsing.
    command->add_option("--address", endpoint.address, "The tablet's IPv4 address")
        ->check(CLI::ValidIPV4)
        ->capture_default_str()
        ->group("Tablet");
    command->add_option("--ssh-port", endpoint.ssh_port, "The tablet's SSH port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str()
        ->group("Tablet");
    command->add_option("--web-port", endpoint.web_port, "Port of the tablet's USB web interface")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str()
        ->group("Tablet");
}

}  // namespace orvela::cli
