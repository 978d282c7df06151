// One SSH connection to the tablet over libssh: password login without key files or agent,
// the host key checked against a known-hosts file, remote commands with their exit status,
// and SFTP whole-file transfers. Every libssh handle is owned here and freed on every path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvela {

// Why a connection could not be opened.
enum class SshFailure {
    Network,         // no connection, refused, reset, time-out, protocol trouble
    Authentication,  // the server rejected the login
    HostKeyChanged,  // the server presented another key than the recorded one
};

class SshError : public std::runtime_error {
  public:
    SshError(SshFailure kind, const std::string& message)
        : std::runtime_error(message), _kind(kind) {}
    SshFailure kind() const { return _kind; }

  private:
    SshFailure _kind;
};

struct SshConnectOptions {
    std::string host;
    int port = 22;
    std::string user;
    // Offered only when not empty; otherwise the "none" method is tried.
    std::string password;
    // Host keys are recorded here at the first connection and checked at every later one.
    std::filesystem::path known_hosts_file;
    // Covers the connection, the server's greeting and each blocking call (authentication).
    long timeout_seconds = 15;
};

class SftpChannel;

class SshSession {
  public:
    // Connects, checks the host key and logs in. Throws SshError.
    explicit SshSession(const SshConnectOptions& options);
    ~SshSession();
    SshSession(const SshSession&) = delete;
    SshSession& operator=(const SshSession&) = delete;

    // Whether the transport is still up.
    bool is_active() const;

    // Runs `command` on the server and waits for its exit status. Throws std::runtime_error.
    int run_command(const std::string& command);

    // The connection's file-transfer channel, opened at first use and kept until the
    // connection closes. One long-lived channel instead of one per operation: dropbear can
    // close a freshly opened channel by mistake while it is still tearing down another one.
    // Throws std::runtime_error.
    SftpChannel& sftp();

    struct Impl;

  private:
    std::unique_ptr<Impl> _impl;
    std::unique_ptr<SftpChannel> _sftp;
};

// One SFTP channel; closed when the object goes.
class SftpChannel {
  public:
    ~SftpChannel();
    SftpChannel(const SftpChannel&) = delete;
    SftpChannel& operator=(const SftpChannel&) = delete;

    // The whole file, or nothing when it does not exist. Throws std::runtime_error otherwise.
    std::optional<std::string> read_file(const std::string& remote_path);
    // Creates or truncates the file and writes `data` whole. Throws std::runtime_error.
    void write_file(const std::string& remote_path, std::string_view data);
    // Copies a local file whole to `remote_path`; `on_written`, when set, is told the bytes
    // written so far after each write. Throws std::runtime_error.
    void upload_file(const std::filesystem::path& local_path, const std::string& remote_path,
                     const std::function<void(std::uint64_t written)>& on_written = {});
    // Names in a folder ("." and ".." left out), in no particular order. Throws.
    std::vector<std::string> list_directory(const std::string& remote_path);
    // The size of a file as the server sees it, or nothing when it does not exist. Throws
    // std::runtime_error otherwise.
    std::optional<std::uint64_t> file_size(const std::string& remote_path);
    // Renames; false when the server refuses (for example because `to` exists).
    bool rename(const std::string& from, const std::string& to);
    // Removes a file; false when that failed.
    bool remove(const std::string& remote_path);

  private:
    friend class SshSession;
    struct Impl;
    explicit SftpChannel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace orvela
