#include "core/utils/diagnostics.h"

#include <unicode/utf8.h>

#include <cstdint>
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

void append_escape(std::string& out, const char* prefix, unsigned value, const char* suffix) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += prefix;
    out += HEX[(value >> 4) & 0xF];
    out += HEX[value & 0xF];
    out += suffix;
}

// Where the host part of an address ends in running text.
bool ends_authority(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '/' || c == '?' || c == '#' || c == '"' ||
           c == '\'' || c == '<' || c == '>' || c == '`';
}

// Where the user part of an address surely ends: a user name may hold a space or a tab (an
// address typed by hand), so only these end it.
bool ends_userinfo(char c) {
    return c == '\n' || c == '\r' || c == '\0' || c == '/' || c == '?' || c == '#' || c == '"' ||
           c == '\'' || c == '<' || c == '>' || c == '`';
}

}  // namespace

std::string safe_for_terminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t length = text.size();
    size_t next = 0;
    while (next < length) {
        const size_t start = next;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0) {
            for (size_t i = start; i < next; ++i)
                append_escape(out, "\\x", bytes[i], "");
        } else if (c < 0x20 || c == 0x7F) {
            append_escape(out, "\\x", static_cast<unsigned>(c), "");
        } else if (c >= 0x80 && c <= 0x9F) {
            append_escape(out, "\\u{", static_cast<unsigned>(c), "}");
        } else {
            out.append(text.substr(start, next - start));
        }
    }
    return out;
}

std::string mask_credentials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    for (size_t separator = text.find("://"); separator != std::string_view::npos;
         separator = text.find("://", done)) {
        const size_t host = separator + 3;
        size_t userinfo_end = host;
        while (userinfo_end < text.size() && !ends_userinfo(text[userinfo_end]))
            ++userinfo_end;
        const size_t at = text.substr(host, userinfo_end - host).rfind('@');
        size_t end = at == std::string_view::npos ? host : host + at + 1;
        while (end < text.size() && !ends_authority(text[end]))
            ++end;
        out.append(text.substr(done, host - done));
        if (at != std::string_view::npos) {
            out += "***";
            out.append(text.substr(host + at, end - host - at));
        } else {
            out.append(text.substr(host, end - host));
        }
        done = end;
    }
    out.append(text.substr(done));
    return out;
}

std::string printable_message(std::string_view message) {
    const std::string masked = mask_credentials(message);
    const std::string_view text = masked;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         start = end + 1, end = text.find('\n', start)) {
        out += safe_for_terminal(text.substr(start, end - start));
        out += '\n';
    }
    out += safe_for_terminal(text.substr(start));
    return out;
}

void set_diagnostic_sink(DiagnosticSink sink) {
    exchange_sink(std::move(sink));
}

void diagnostic(std::string_view line) {
    try {
        const std::string shown = printable_message(line);
        std::lock_guard lock(sink_mutex());
        if (current_sink()) {
            current_sink()(shown);
        } else {
            write_stdout(shown);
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
