// Console diagnostic lines (calendar loading, device sync). One process-wide sink: the
// application prints them on standard output, the CLI on standard error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvela {

using DiagnosticSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty function restores the default (standard output).
void set_diagnostic_sink(DiagnosticSink sink);
// Writes one line through the sink. Thread-safe; never throws.
void diagnostic(std::string_view line);

// Sends diagnostics to `sink` for the lifetime of the object (tests, scoped captures).
class ScopedDiagnosticSink {
  public:
    explicit ScopedDiagnosticSink(DiagnosticSink sink);
    ~ScopedDiagnosticSink();
    ScopedDiagnosticSink(const ScopedDiagnosticSink&) = delete;
    ScopedDiagnosticSink& operator=(const ScopedDiagnosticSink&) = delete;

  private:
    DiagnosticSink _previous;
};

}  // namespace orvela
