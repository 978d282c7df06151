// The time zone of a run of `events`, `sync` or `generate` from calendars: --timezone checked
// while the command line is read, else the stored zone, else this machine's.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "core/config/config_manager.h"

namespace orvela::cli {

// Refuses a --timezone that names no IANA zone while the command line is read.
const CLI::Validator& known_time_zone();

// --timezone when given, else the stored zone, else this machine's zone. A stored or local
// zone that is unknown gives a warning line and the default zone is used.
std::string resolve_time_zone(const std::string& value, const ConfigManager& config);

// This machine's zone: the target of /etc/localtime, else the planner's default zone.
std::string local_zone_name();

}  // namespace orvela::cli
