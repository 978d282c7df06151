/*
 * Lets one process per settings folder win a file lock and makes the others clients of its local
 * socket. claim() tries the lock: the winner goes on to _listen(), while a loser sends a request
 * through _ask_to_show() and starts over after a pause if no proper reply comes. In the winner,
 * _on_connection() runs the callback set by on_show_request() and only then replies. The lock must
 * come before the socket, since holding it is what allows a leftover socket to be removed.
 */
#include "app/single_instance.h"

#include <QLocalSocket>
#include <QThread>

#include "core/desktop/single_instance_rule.h"

namespace orvela::app {

namespace {

// A window that holds the lock but does not listen yet is in its first milliseconds; a second
// start looks again this often before it gives up.
constexpr int CLAIM_ROUNDS = 50;
// Over 50 rounds the pauses alone add up to 5 seconds.
constexpr int CLAIM_PAUSE_MS = 100;
constexpr int SOCKET_WAIT_MS = 2000;

QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& config_dir)
    : _config_dir(config_dir),
      _server_name(QString::fromStdString(desktop::instance_server_name(config_dir))),
      _lock(QString::fromStdString((config_dir / desktop::INSTANCE_LOCK_FILE_NAME).string())) {
    // A window runs for days: only a lock whose process is gone counts as stale, never an old
    // one.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    release();
}

// May run twice, by hand and again from the destructor. The socket closes before the lock is
// freed, so the next holder does not meet a live server under the same name.
void SingleInstance::release() {
    if (_server) {
        _server->close();
        _server.reset();
    }
    if (_lock.isLocked())
        _lock.unlock();
}

SingleInstance::Start SingleInstance::claim() {
    std::error_code error;
    std::filesystem::create_directories(_config_dir, error);
    for (int round = 0; round < CLAIM_ROUNDS; ++round) {
        // Does not wait here; the loop does the waiting, so that each round also asks the holder.
        if (_lock.tryLock(0)) {
            if (_listen())
                return Start::First;
            return Start::Failed;
        }
        // Any other error, such as a folder that cannot be written, would not go away by waiting.
        if (_lock.error() != QLockFile::LockFailedError) {
            _problem = "Cannot use the lock file " +
                       (_config_dir / desktop::INSTANCE_LOCK_FILE_NAME).string();
            return Start::Failed;
        }
        if (_ask_to_show())
            return Start::ShownOther;
        QThread::msleep(CLAIM_PAUSE_MS);
    }
    qint64 pid = 0;
    QString host;
    QString name;
    _lock.getLockInfo(&pid, &host, &name);
    _problem = "Another Orvela window (process " + std::to_string(pid) + ") holds the lock file " +
               (_config_dir / desktop::INSTANCE_LOCK_FILE_NAME).string() + " but does not answer";
    return Start::Failed;
}

bool SingleInstance::_listen() {
    // A socket file left by a window that was killed: ours now, since we hold the lock.
    QLocalServer::removeServer(_server_name);
    _server = std::make_unique<QLocalServer>();
    // Has to be set before listen() to take effect.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_server_name)) {
        _problem = "Cannot listen on " + _server_name.toStdString() + ": " +
                   _server->errorString().toStdString();
        _server.reset();
        return false;
    }
    QObject::connect(_server.get(), &QLocalServer::newConnection, _server.get(),
                     [this] { _on_connection(); });
    return true;
}

bool SingleInstance::_ask_to_show() {
    QLocalSocket socket;
    socket.connectToServer(_server_name);
    if (!socket.waitForConnected(SOCKET_WAIT_MS))
        return false;
    socket.write(bytes(desktop::SHOW_REQUEST));
    if (!socket.waitForBytesWritten(SOCKET_WAIT_MS))
        return false;
    const QByteArray reply = bytes(desktop::SHOWN_REPLY);
    QByteArray answer;
    // The reply may arrive in pieces, so reading goes on until it is long enough or a wait fails.
    while (answer.size() < reply.size() && socket.waitForReadyRead(SOCKET_WAIT_MS))
        answer += socket.readAll();
    return answer.startsWith(reply);
}

void SingleInstance::_on_connection() {
    // One signal may stand for several waiting connections.
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // One short request per connection; anything else is dropped.
            if (socket->bytesAvailable() < static_cast<qint64>(desktop::SHOW_REQUEST.size()))
                return;
            const QByteArray request = socket->readAll();
            // With no callback set, the connection closes without a reply and the asking process
            // tries again.
            if (request.startsWith(bytes(desktop::SHOW_REQUEST)) && _show) {
                _show();
                socket->write(bytes(desktop::SHOWN_REPLY));
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

void SingleInstance::on_show_request(std::function<void()> show) {
    _show = std::move(show);
}

}  // namespace orvela::app
