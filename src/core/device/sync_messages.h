// The long texts of device sync, shown to the user when an upload cannot be made.
#pragma once

#include <string>
#include <string_view>

namespace orvela {

// The tablet does not answer on its SSH port.
extern const std::string DEVICE_NOT_DETECTED_TEXT;
// The web interface answered the probe but the upload failed.
extern const std::string WEB_UPLOAD_FAILED_TEXT;
// Neither route could be used.
extern const std::string NO_UPLOAD_ROUTE_TEXT;
// The tablet rejected the SSH login.
extern const std::string SSH_AUTHENTICATION_FAILED_TEXT;

// The connection was refused or reset: developer mode is probably off.
std::string developer_mode_text(std::string_view technical_error);

}  // namespace orvela
