#include "core/utils/diagnostics.h"

#include <cstdio>
#include <mutex>

namespace orvela {

namespace {

std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

DiagnosticSink& current_sink() {
    static DiagnosticSink sink;
    return sink;
}

void write_stdout(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

DiagnosticSink exchange_sink(DiagnosticSink sink) {
    std::lock_guard lock(sink_mutex());
    std::swap(current_sink(), sink);
    return sink;
}

}  // namespace

void set_diagnostic_sink(DiagnosticSink sink) {
    exchange_sink(std::move(sink));
}

void diagnostic(std::string_view line) {
    std::lock_guard lock(sink_mutex());
    try {
        if (current_sink()) {
            current_sink()(line);
        } else {
            write_stdout(line);
        }
    } catch (...) {
        // A failing sink must not take the caller down.
    }
}

ScopedDiagnosticSink::ScopedDiagnosticSink(DiagnosticSink sink)
    : _previous(exchange_sink(std::move(sink))) {}

ScopedDiagnosticSink::~ScopedDiagnosticSink() {
    exchange_sink(std::move(_previous));
}

}  // namespace orvela
