/*
 * Finds the time zone of a run from the command line, the stored settings or the machine's
 * /etc/localtime link, and supplies the check that CLI11 applies to --timezone.
 */
#include "cli/time_zone_options.h"

#include <filesystem>

#include "cli/cli_error.h"
#include "core/calendar/time_zone.h"
#include "core/config/stored_run_settings.h"
#include "core/utils/diagnostics.h"

namespace orvela::cli {

std::string local_zone_name() {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
    const auto at = target.find("zoneinfo/");
    // For "/usr/share/zoneinfo/Europe/Berlin" the match is at 11, and 11 + 9 skips "zoneinfo/" to
    // leave "Europe/Berlin". Where /etc/localtime is missing or no link, the default is used.
    if (!error && at != std::string::npos)
        return target.substr(at + 9);
    return std::string(DEFAULT_TIME_ZONE);
}

const CLI::Validator& known_time_zone() {
    // Static, so the returned reference stays valid after the call.
    static const CLI::Validator validator(
        [](std::string& name) -> std::string {
            if (Zone::find_iana(name))
                return {};
            return "unknown time zone \"" + name + "\" (give an IANA name such as Europe/Berlin)";
        },
        "");
    return validator;
}

std::string resolve_time_zone(const std::string& value, const ConfigManager& config) {
    if (!value.empty()) {
        // Checked here too, so a caller that skips the option's check still cannot pass an unknown
        // name.
        if (!Zone::find_iana(value))
            throw CliError("unknown time zone \"" + value + "\"");
        return value;
    }
    const std::string zone = stored_time_zone(config).value_or(local_zone_name());
    if (!Zone::find_iana(zone)) {
        diagnostic("Warning: Unknown time zone \"" + zone + "\"; using " +
                   std::string(DEFAULT_TIME_ZONE));
    }
    return zone;
}

}  // namespace orvela::cli
