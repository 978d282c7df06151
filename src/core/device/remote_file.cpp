// Whole files put on the tablet so that they appear at once: written under a partial name of
// their own beside the final one, checked, then moved into place in one step.
#include "core/device/remote_file.h"

#include <iomanip>
#include <random>
#include <sstream>

#include "core/device/sync_manager.h"

namespace orvela {

std::string partial_name_beside(const std::string& remote_path) {
    // A name of its own for every transfer, so two uploads to one document never write into
    // the same file; hidden (leading dot) and in the same folder, so the move is one rename.
    std::random_device random;
    std::ostringstream token;
    token << std::hex << std::setfill('0') << std::setw(8) << random() << std::setw(8) << random();
    const auto slash = remote_path.rfind('/');
    return remote_path.substr(0, slash + 1) + "." + remote_path.substr(slash + 1) + "." +
           token.str() + ".partial";
}

void put_file_in_place(SshSession& ssh, const std::string& remote_path, const PartialWriter& write,
                       std::uintmax_t expected_size) {
    // The names may reach the tablet's shell below (quoted); a quote would end the quoting.
    if (remote_path.find('\'') != std::string::npos)
        throw SyncError("Refusing a remote path with a quote: " + remote_path);
    SftpChannel& sftp = ssh.sftp();
    const std::string partial = partial_name_beside(remote_path);
    try {
        write(sftp, partial);
        const auto received = sftp.file_size(partial);
        if (received != expected_size) {
            throw SyncError("The tablet received " +
                            (received ? std::to_string(*received) : std::string("no")) +
                            " bytes for " + remote_path + " instead of " +
                            std::to_string(expected_size));
        }
        if (!sftp.rename(partial, remote_path)) {
            // SFTP version 3 cannot rename onto an existing file; the tablet's mv renames
            // atomically within the folder. The callers build the path from a checked
            // identifier and the token is hexadecimal: no user input reaches the command.
            const int status = ssh.run_command("mv -f '" + partial + "' '" + remote_path + "'");
            if (status != 0) {
                throw SyncError("Could not move the uploaded file over " + remote_path +
                                " (mv exit status " + std::to_string(status) + ")");
            }
        }
    } catch (...) {
        sftp.remove(partial);
        throw;
    }
}

}  // namespace orvela
