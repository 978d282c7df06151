// One window per settings folder: the first start holds a lock file in the settings folder and
// listens on a local socket; a later start finds the lock held, asks the running window to
// show itself and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace orvela::app {

class SingleInstance {
  public:
    explicit SingleInstance(const std::filesystem::path& config_dir);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Start {
        // This process is the window: it holds the lock and listens.
        First,
        // Another window runs and has been asked to show itself.
        ShownOther,
        // Another window holds the lock but did not answer; `problem()` says why.
        Failed,
    };
    // Takes the lock (a lock file left by a process that is gone is taken over) or asks its
    // holder to show its window. Waits a few seconds at most for a holder that is just starting.
    Start claim();
    // Why the last claim failed.
    const std::string& problem() const { return _problem; }

    // Stops listening and removes the lock file (the program ends without running destructors).
    void release();

    // Called on the window thread whenever a later start asks the window to show itself.
    void on_show_request(std::function<void()> show);

  private:
    bool _listen();
    bool _ask_to_show();
    void _on_connection();

    std::filesystem::path _config_dir;
    QString _server_name;
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
    std::function<void()> _show;
    std::string _problem;
};

}  // namespace orvela::app
