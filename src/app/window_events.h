// The application's receiver on the window thread: queued calls from the workers are made in
// its context (and dropped once it is gone), and the main window's close goes through it.
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace orvela::app {

class WindowEvents final : public QObject {
  public:
    // Calls `on_close` instead of closing when the watched window is asked to close.
    void watch_close(QObject* window, std::function<void()> on_close) {
        _on_close = std::move(on_close);
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && _on_close) {
            _on_close();
            return false;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> _on_close;
};

}  // namespace orvela::app
