// Whole files put on the tablet so that they appear at once, never half-written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/device/ssh_session.h"

namespace orvela {

// Writes the whole file to the partial name it is given.
using PartialWriter = std::function<void(SftpChannel& sftp, const std::string& partial_path)>;

// A hidden name of its own beside `remote_path` for one transfer: ".NAME.TOKEN.partial".
std::string partial_name_beside(const std::string& remote_path);

// Writes the file under a partial name, checks that the tablet holds `expected_size` bytes,
// and moves it over `remote_path` in one step (replacing an earlier file). The partial file is
// removed when any step fails. Throws (SyncError or std::runtime_error) with a readable message.
void put_file_in_place(SshSession& ssh, const std::string& remote_path, const PartialWriter& write,
                       std::uintmax_t expected_size);

}  // namespace orvela
