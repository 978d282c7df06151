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
// Writes one line through the sink, as printable_message shows it. Thread-safe; never throws.
void diagnostic(std::string_view line);

// Text from outside (a feed's SUMMARY, a server's answer) made harmless for a terminal: C0
// control characters (line ends and tabs included) and DEL as \xHH, C1 controls as \u{HH},
// bytes that are no valid UTF-8 as \xHH; all other UTF-8 kept.
std::string safe_for_terminal(std::string_view text);

// Every address in `text` with credentials before its host ("https://user:token@host/x")
// shown with them masked ("https://***@host/x"). Query parameters are left as they are.
std::string mask_credentials(std::string_view text);

// A message as diagnostic lines and logs show it: credentials masked, and control
// characters escaped within each line; the message's own line ends are kept.
std::string printable_message(std::string_view message);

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
