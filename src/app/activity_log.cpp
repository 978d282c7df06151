// The activity log pane: one line per report, written from any thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QScrollBar>
#include <QThread>

#include <cstdio>

#include "app/remarkable_planner_app.h"
#include "core/desktop/friendly_time.h"
#include "core/desktop/log_line.h"

namespace orvela::app {

QWidget* RemarkablePlannerApp::_create_log_panel() {
    QVBoxLayout* body = nullptr;
    QFrame* panel = _make_panel(QStringLiteral("Activity Log"), &body);
    log_text = new QPlainTextEdit();
    log_text->setReadOnly(true);
    log_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_text->setMinimumHeight(100);
    log_text->setAccessibleName(QStringLiteral("Activity Log"));
    _styles.add(log_text, [](bool dark) {
        return QStringLiteral("QPlainTextEdit { color: %1; border: 1px solid %2; }")
            .arg(dark ? "#999999" : "#777777", dark ? "#444444" : "#DDDDDD");
    });
    auto* holder = new QVBoxLayout();
    holder->setContentsMargins(15, 0, 15, 15);
    holder->addWidget(log_text);
    body->addLayout(holder, 1);
    return panel;
}

void RemarkablePlannerApp::_log(const std::string& message, LogLevel level) {
    // The time is that of the call, also when the line is shown later.
    const QString line = QString::fromStdString(
        desktop::format_log_line(level, message, desktop::local_now(*_clock)));
    if (QThread::currentThread() == _events.thread()) {
        _append_log_line(line);
        return;
    }
    // Queued in call order: one thread's lines keep their order, and come before whatever that
    // thread queues for the window afterwards.
    QMetaObject::invokeMethod(
        &_events, [this, line] { _append_log_line(line); }, Qt::QueuedConnection);
}

void RemarkablePlannerApp::_append_log_line(const QString& line) {
    QString text = line;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);  // each appended paragraph is a line of its own
    log_text->appendPlainText(text);
    if (_log_to_stdout) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    log_text->verticalScrollBar()->setValue(log_text->verticalScrollBar()->maximum());
    // Drawn now, even when the window thread goes straight on with a long step.
    log_text->viewport()->repaint();
}

}  // namespace orvela::app
