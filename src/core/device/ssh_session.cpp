/*
 * Opens an SSH connection, runs commands on it and moves files over SFTP, with libssh handles
 * owned by unique_ptr deleters. The SshSession constructor sets options, connects, checks the host
 * key and authenticates, in that order; it throws SshError if one of these steps fails, so a
 * constructed session is logged in. sftp() opens the SftpChannel on first use and keeps it for
 * later calls. The channel borrows the session's raw handle, so it must not outlive the
 * SshSession.
 */
#include "core/device/ssh_session.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <array>
#include <fstream>
#include <system_error>

namespace orvela {

namespace {

// A constructor that throws before connecting also ends here, so the disconnect is conditional but
// the free is not.
struct SessionDeleter {
    void operator()(ssh_session session) const {
        if (ssh_is_connected(session))
            ssh_disconnect(session);
        ssh_free(session);
    }
};
using SessionHandle = std::unique_ptr<ssh_session_struct, SessionDeleter>;

// A channel whose opening failed is freed without being closed first.
struct ChannelDeleter {
    void operator()(ssh_channel channel) const {
        if (ssh_channel_is_open(channel))
            ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
};
using ChannelHandle = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

struct SftpDeleter {
    void operator()(sftp_session sftp) const { sftp_free(sftp); }
};
using SftpHandle = std::unique_ptr<sftp_session_struct, SftpDeleter>;

// The result of the close is lost here; writers that need it release the handle and call
// sftp_close themselves.
struct SftpFileDeleter {
    void operator()(sftp_file file) const { sftp_close(file); }
};
using SftpFileHandle = std::unique_ptr<sftp_file_struct, SftpFileDeleter>;

struct SftpDirDeleter {
    void operator()(sftp_dir dir) const { sftp_closedir(dir); }
};
using SftpDirHandle = std::unique_ptr<sftp_dir_struct, SftpDirDeleter>;

struct SftpAttributesDeleter {
    void operator()(sftp_attributes attributes) const { sftp_attributes_free(attributes); }
};
using SftpAttributesHandle = std::unique_ptr<sftp_attributes_struct, SftpAttributesDeleter>;

// The most that one read or write asks for: 70000 bytes go out as 32768, 32768 and 4464 when each
// write is taken whole.
constexpr std::size_t CHUNK_SIZE = 32 * 1024;

std::string sftp_status_text(int code) {
    switch (code) {
        case SSH_FX_OK:
            return "OK";
        case SSH_FX_EOF:
            return "End of file";
        case SSH_FX_NO_SUCH_FILE:
            return "No such file";
        case SSH_FX_PERMISSION_DENIED:
            return "Permission denied";
        case SSH_FX_FAILURE:
            return "Failure";
        case SSH_FX_BAD_MESSAGE:
            return "Bad message";
        case SSH_FX_NO_CONNECTION:
            return "No connection";
        case SSH_FX_CONNECTION_LOST:
            return "Connection lost";
        case SSH_FX_OP_UNSUPPORTED:
            return "Operation unsupported";
        default:
            return "SFTP error " + std::to_string(code);
    }
}

void set_option(ssh_session session, ssh_options_e option, const void* value) {
    if (ssh_options_set(session, option, value) != SSH_OK) {
        throw SshError(SshFailure::Network,
                       std::string("Could not set SSH option: ") + ssh_get_error(session));
    }
}

}  // namespace

struct SshSession::Impl {
    SessionHandle session;
};

struct SftpChannel::Impl {
    ssh_session session = nullptr;  // owned by the SshSession
    SftpHandle sftp;

    // Reads the current SFTP and SSH errors, so call it before another libssh call can replace
    // them; in a throw expression it runs before the handles are unwound and closed. The session's
    // detail is left out for a missing file or a denied permission, giving for example "Cannot
    // open /a: Permission denied".
    std::runtime_error failure(const std::string& what, const std::string& path) const {
        const int code = sftp_get_error(sftp.get());
        std::string message = what + " " + path + ": " + sftp_status_text(code);
        const char* detail = ssh_get_error(session);
        if (detail && *detail && code != SSH_FX_NO_SUCH_FILE && code != SSH_FX_PERMISSION_DENIED) {
            message += std::string(" (") + detail + ")";
        }
        return std::runtime_error(message);
    }
};

SshSession::SshSession(const SshConnectOptions& options) : _impl(std::make_unique<Impl>()) {
    // _impl is already constructed, so a throw from here on still frees the session, although the
    // destructor of SshSession itself does not run.
    _impl->session.reset(ssh_new());
    ssh_session session = _impl->session.get();
    if (!session)
        throw SshError(SshFailure::Network, "Could not create an SSH session");

    // libssh reads these through a void pointer, so each must have the exact type its option
    // expects; an int timeout would compile and then be read as a long.
    const unsigned int port = static_cast<unsigned int>(options.port);
    const long timeout = options.timeout_seconds;
    const int nodelay = 1;
    const bool process_config = false;
    // Keeps SSH configuration files from being applied, so they cannot change the host, port or
    // user given in the options.
    set_option(session, SSH_OPTIONS_PROCESS_CONFIG, &process_config);
    set_option(session, SSH_OPTIONS_HOST, options.host.c_str());
    set_option(session, SSH_OPTIONS_PORT, &port);
    set_option(session, SSH_OPTIONS_USER, options.user.c_str());
    set_option(session, SSH_OPTIONS_TIMEOUT, &timeout);
    set_option(session, SSH_OPTIONS_NODELAY, &nodelay);
    set_option(session, SSH_OPTIONS_KNOWNHOSTS, options.known_hosts_file.c_str());
    set_option(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");

    // A failure here is not fatal yet: if the folder is missing, recording a new key fails below
    // with an error that names the file.
    std::error_code ignored;
    std::filesystem::create_directories(options.known_hosts_file.parent_path(), ignored);

    if (ssh_connect(session) != SSH_OK) {
        throw SshError(SshFailure::Network, ssh_get_error(session));
    }

    // Must come before authentication, so that the password is not sent to a host whose key has
    // changed.
    switch (ssh_session_is_known_server(session)) {
        case SSH_KNOWN_HOSTS_OK:
            break;
        // No file or no entry for this host yet: the key is recorded, and later connections are
        // compared with it.
        case SSH_KNOWN_HOSTS_NOT_FOUND:
        case SSH_KNOWN_HOSTS_UNKNOWN:
            if (ssh_session_update_known_hosts(session) != SSH_OK) {
                throw SshError(SshFailure::Network, "Could not record the tablet's host key in " +
                                                        options.known_hosts_file.string() + ": " +
                                                        ssh_get_error(session));
            }
            break;
        // OTHER means that a key of another type is recorded for the host; it is refused like a
        // changed key.
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER: {
            std::string host = options.host;
            // Entries for a port other than 22 start with a bracketed form, so host h on port 2222
            // is shown as "[h]:2222", the text the user has to find.
            if (options.port != 22)
                host = "[" + host + "]:" + std::to_string(options.port);
            throw SshError(
                SshFailure::HostKeyChanged,
                "The tablet at " + options.host +
                    " presented a different SSH host key than the one recorded at the first "
                    "connection, so the connection was refused. This happens after the tablet "
                    "was reset or replaced, or when another device answers at its address. If "
                    "you trust the tablet now attached, accept its new key deliberately: remove "
                    "the line starting with \"" +
                    host + "\" from " + options.known_hosts_file.string() +
                    " and sync again; the new key is recorded at the next connection.");
        }
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            throw SshError(
                SshFailure::Network,
                std::string("Could not check the tablet's host key: ") + ssh_get_error(session));
    }

    // An empty password asks for the "none" method, which succeeds only if the tablet lets the
    // user in without one.
    const int auth = options.password.empty()
                         ? ssh_userauth_none(session, nullptr)
                         : ssh_userauth_password(session, nullptr, options.password.c_str());
    switch (auth) {
        case SSH_AUTH_SUCCESS:
            return;
        case SSH_AUTH_DENIED:
        case SSH_AUTH_PARTIAL:
            throw SshError(SshFailure::Authentication, "Authentication failed");
        case SSH_AUTH_AGAIN:
            throw SshError(SshFailure::Network, "Authentication timed out");
        default:
            throw SshError(SshFailure::Network, ssh_get_error(session));
    }
}

// The SFTP session works through the SSH session, so it has to be freed first, whatever the order
// of the members.
SshSession::~SshSession() {
    _sftp.reset();
}

bool SshSession::is_active() const {
    return _impl->session && ssh_is_connected(_impl->session.get()) != 0;
}

// Uses a channel of its own for each command and drops the output. A non-zero exit status is
// returned, not thrown, so the caller must check it.
int SshSession::run_command(const std::string& command) {
    ssh_session session = _impl->session.get();
    ChannelHandle channel(ssh_channel_new(session));
    if (!channel)
        throw std::runtime_error(ssh_get_error(session));
    if (ssh_channel_open_session(channel.get()) != SSH_OK ||
        ssh_channel_request_exec(channel.get(), command.c_str()) != SSH_OK) {
        throw std::runtime_error(ssh_get_error(session));
    }
    // Drain both streams until the command has finished, so it never blocks on a full window.
    std::array<char, 4096> buffer{};
    // 0 is standard output and 1 is standard error. The 15000 ms limit applies to one read, not to
    // the command, so a command that keeps writing may run longer.
    for (int stream : {0, 1}) {
        while (true) {
            const int read = ssh_channel_read_timeout(channel.get(), buffer.data(), buffer.size(),
                                                      stream, 15000);
            if (read == SSH_ERROR)
                throw std::runtime_error(ssh_get_error(session));
            // Zero bytes count as the end only if the channel is at EOF or no longer open;
            // otherwise they are taken as a timeout.
            if (read == 0) {
                if (ssh_channel_is_eof(channel.get()) || !ssh_channel_is_open(channel.get())) {
                    break;
                }
                throw std::runtime_error("Timed out waiting for: " + command);
            }
        }
    }
    if (!ssh_channel_is_closed(channel.get()))
        ssh_channel_send_eof(channel.get());
    const int status = ssh_channel_get_exit_status(channel.get());
    // No status arrives when, for example, a signal ended the command.
    if (status < 0)
        throw std::runtime_error("No exit status for: " + command);
    return status;
}

SftpChannel& SshSession::sftp() {
    if (_sftp)
        return *_sftp;
    ssh_session session = _impl->session.get();
    // Stored in _sftp only after sftp_init succeeds, so a failed start frees the half-made channel
    // and the next call begins anew.
    auto impl = std::make_unique<SftpChannel::Impl>();
    impl->session = session;
    impl->sftp.reset(sftp_new(session));
    if (!impl->sftp) {
        throw std::runtime_error(std::string("Could not open SFTP: ") + ssh_get_error(session));
    }
    if (sftp_init(impl->sftp.get()) != SSH_OK) {
        throw std::runtime_error(std::string("Could not start SFTP: ") + ssh_get_error(session));
    }
    _sftp.reset(new SftpChannel(std::move(impl)));
    return *_sftp;
}

SftpChannel::SftpChannel(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
SftpChannel::~SftpChannel() = default;

std::optional<std::string> SftpChannel::read_file(const std::string& remote_path) {
    SftpFileHandle file(sftp_open(_impl->sftp.get(), remote_path.c_str(), O_RDONLY, 0));
    if (!file) {
        // A missing file is an ordinary answer; other open errors throw.
        if (sftp_get_error(_impl->sftp.get()) == SSH_FX_NO_SUCH_FILE)
            return std::nullopt;
        throw _impl->failure("Cannot open", remote_path);
    }
    std::string data;
    std::array<char, CHUNK_SIZE> buffer{};
    while (true) {
        const ssize_t read = sftp_read(file.get(), buffer.data(), buffer.size());
        if (read < 0)
            throw _impl->failure("Cannot read", remote_path);
        if (read == 0)
            break;
        data.append(buffer.data(), static_cast<std::size_t>(read));
    }
    return data;
}

// An existing file is emptied on opening, so a failure midway leaves a partial file under this
// name. Writing through put_file_in_place keeps that from showing under the final name.
void SftpChannel::write_file(const std::string& remote_path, std::string_view data) {
    SftpFileHandle file(
        sftp_open(_impl->sftp.get(), remote_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!file)
        throw _impl->failure("Cannot create", remote_path);
    std::size_t offset = 0;
    while (offset < data.size()) {
        const std::size_t length = std::min(CHUNK_SIZE, data.size() - offset);
        const ssize_t written = sftp_write(file.get(), data.data() + offset, length);
        // The server may take less than was offered, so offset moves by what was written; zero has
        // to throw too, or the loop would never end.
        if (written <= 0)
            throw _impl->failure("Cannot write", remote_path);
        offset += static_cast<std::size_t>(written);
    }
    // release() keeps the deleter from closing the handle a second time. The close is checked
    // because a write error can still surface here.
    if (sftp_close(file.release()) != SSH_OK)
        throw _impl->failure("Cannot close", remote_path);
}

void SftpChannel::upload_file(const std::filesystem::path& local_path,
                              const std::string& remote_path,
                              const std::function<void(std::uint64_t)>& on_written) {
    std::ifstream input(local_path, std::ios::binary);
    if (!input)
        throw std::runtime_error("Cannot read " + local_path.string());
    SftpFileHandle file(
        sftp_open(_impl->sftp.get(), remote_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!file)
        throw _impl->failure("Cannot create", remote_path);
    std::array<char, CHUNK_SIZE> buffer{};
    std::uint64_t total_written = 0;
    while (input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually hits the end of the file and fails the stream but still delivers
        // bytes; gcount tells how many, and they are written before the loop tests the stream
        // again.
        const auto length = static_cast<std::size_t>(input.gcount());
        std::size_t offset = 0;
        while (offset < length) {
            const ssize_t written = sftp_write(file.get(), buffer.data() + offset, length - offset);
            if (written <= 0)
                throw _impl->failure("Cannot write", remote_path);
            offset += static_cast<std::size_t>(written);
            total_written += static_cast<std::uint64_t>(written);
            // The callback gets the running total, not the size of the last write.
            if (on_written)
                on_written(total_written);
        }
    }
    // End of file ends the loop as well; bad() singles out a read error, so that a cut-off upload
    // does not pass as complete.
    if (input.bad())
        throw std::runtime_error("Cannot read " + local_path.string());
    if (sftp_close(file.release()) != SSH_OK)
        throw _impl->failure("Cannot close", remote_path);
}

std::vector<std::string> SftpChannel::list_directory(const std::string& remote_path) {
    SftpDirHandle dir(sftp_opendir(_impl->sftp.get(), remote_path.c_str()));
    if (!dir)
        throw _impl->failure("Cannot list", remote_path);
    std::vector<std::string> names;
    while (SftpAttributesHandle entry{sftp_readdir(_impl->sftp.get(), dir.get())}) {
        const std::string name = entry->name ? entry->name : "";
        if (name != "." && name != ".." && !name.empty())
            names.push_back(name);
    }
    // sftp_readdir gives null both at the end and on an error; this tells them apart, so a broken
    // listing is not returned as a short one.
    if (!sftp_dir_eof(dir.get()))
        throw _impl->failure("Cannot list", remote_path);
    return names;
}

std::optional<std::uint64_t> SftpChannel::file_size(const std::string& remote_path) {
    SftpAttributesHandle attributes(sftp_stat(_impl->sftp.get(), remote_path.c_str()));
    if (!attributes) {
        if (sftp_get_error(_impl->sftp.get()) == SSH_FX_NO_SUCH_FILE)
            return std::nullopt;
        throw _impl->failure("Cannot look at", remote_path);
    }
    // The size field has a meaning only when the server set this flag.
    if (!(attributes->flags & SSH_FILEXFER_ATTR_SIZE))
        throw std::runtime_error("The tablet gives no size for " + remote_path);
    return attributes->size;
}

// False covers every failure, an existing target included; put_file_in_place then falls back to
// mv.
bool SftpChannel::rename(const std::string& from, const std::string& to) {
    return sftp_rename(_impl->sftp.get(), from.c_str(), to.c_str()) == SSH_OK;
}

// Reports failure by false and not by an exception, so a failed clean-up in put_file_in_place does
// not replace the error being rethrown.
bool SftpChannel::remove(const std::string& remote_path) {
    return sftp_unlink(_impl->sftp.get(), remote_path.c_str()) == SSH_OK;
}

}  // namespace orvela
