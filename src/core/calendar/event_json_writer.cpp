/*
 * Writes event lists and day maps as indented ASCII JSON text directly from the records, without
 * building a JSON tree. Small append functions add strings, values and whole records to one
 * buffer, and the two public functions add the brackets and separators around them. They hand the
 * buffer on whenever it has reached the chunk size after a record, and once more at the end, so
 * memory use does not grow with the number of records.
 */
#include "core/calendar/event_json_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "core/utils/utf8.h"

namespace orvela {

namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned value) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += HEX[(value >> shift) & 0xF];
}

bool is_valid_utf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        // The decoder's 0xFFFD can mean a bad sequence or a real U+FFFD in the text; only the
        // latter was read from the bytes EF BF BD. The loop ends because next_code_point moves pos
        // forward.
        if (next_code_point(text, pos) == 0xFFFD && text.substr(at, pos - at) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

// Whether a byte needs no escape: printable ASCII other than the quote and the backslash.
constexpr bool is_plain_byte(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

bool is_plain_ascii(std::string_view text) {
    // Every byte is looked at, with no early exit, so that the loop runs without branches:
    // nearly every text of a day map is plain.
    bool plain = true;
    for (const char c : text)
        plain &= is_plain_byte(static_cast<unsigned char>(c));
    return plain;
}

// A JSON string with every character outside ASCII as \u escapes.
void append_string(std::string& out, std::string_view text) {
    // Plain text is copied in one piece; the slower paths below are only for text that needs
    // escapes.
    if (is_plain_ascii(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // This must come before the opening quote is added, because the library's dump brings its own
    // quotes.
    if (!is_valid_utf8(text)) {
        // Rare: let the JSON library write its replacement characters.
        out += nlohmann::ordered_json(std::string(text))
                   .dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    out += '"';
    size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        // In valid UTF-8 every byte of a multi-byte character is 0x80 or above, so a plain byte is
        // a whole character and can be copied without decoding.
        if (is_plain_byte(byte)) {
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const char32_t c = next_code_point(text, pos);
        switch (c) {
            case U'"':
                out += "\\\"";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'\b':
                out += "\\b";
                break;
            case U'\f':
                out += "\\f";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\t':
                out += "\\t";
                break;
            default:
                if (c <= 0xFFFF) {
                    append_u_escape(out, static_cast<unsigned>(c));
                } else {
                    const unsigned value = static_cast<unsigned>(c) - 0x10000;
                    append_u_escape(out, 0xD800 + (value >> 10));
                    append_u_escape(out, 0xDC00 + (value & 0x3FF));
                }
        }
    }
    out += '"';
}

// Dates and date-times are plain ASCII (digits, '-', ':', 'T', '+'): nothing to escape.
void append_date(std::string& out, const Date& date) {
    out += '"';
    append_iso_date(out, date);
    out += '"';
}

void append_date_time(std::string& out, const DateTime& value) {
    out += '"';
    append_iso_date_time(out, value);
    out += '"';
}

// A type added to FieldValue needs a branch here; without one nothing would follow the field's
// colon and the JSON would be broken.
void append_value(std::string& out, const FieldValue& value) {
    if (const auto* text = std::get_if<Text>(&value)) {
        append_string(out, text->str());
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        out += *flag ? "true" : "false";
    } else if (const auto* date = std::get_if<Date>(&value)) {
        append_date(out, *date);
    } else if (const auto* date_time = std::get_if<DateTime>(&value)) {
        append_date_time(out, *date_time);
    }
}

// `indent` is the indentation of the record's braces; its fields stand two spaces deeper.
void append_record(std::string& out, const Event& event, std::string_view indent) {
    // The view is a temporary kept alive by this reference, and it points at the event. Its
    // indexes run through the shared fields and on into the own ones.
    const auto& fields = event.fields();
    out += indent;
    if (fields.empty()) {
        out += "{}";
        return;
    }
    out += "{\n";
    for (size_t f = 0; f < fields.size(); ++f) {
        out += indent;
        out += "  ";
        append_string(out, fields[f].first.str());
        out += ": ";
        append_value(out, fields[f].second);
        out += f + 1 < fields.size() ? ",\n" : "\n";
    }
    // No newline follows the closing brace, since the caller must first decide whether a comma
    // comes after it.
    out += indent;
    out += "}";
}

// A threshold, not a limit: the size is checked after whole records, so a chunk can be larger. The
// extra 4096 bytes reserved with it leave room for that overshoot.
constexpr size_t CHUNK_BYTES = 64 * 1024;

}  // namespace

void write_day_map_json(std::ostream& out, const DayMap& map) {
    if (map.empty()) {
        out << "{}";
        return;
    }
    // Records stand two levels deep: in the document's object, in their day's array.
    constexpr std::string_view RECORD_INDENT = "    ";
    std::string text;
    text.reserve(CHUNK_BYTES + 4096);
    text += "{\n";
    bool first_day = true;
    for (const auto& [day, events] : map) {
        // The separator goes before each day rather than after it, so a day without events can
        // leave the loop body early and the last day gets no trailing comma.
        text += first_day ? "  " : ",\n  ";
        first_day = false;
        append_string(text, day);
        text += ": ";
        if (events.empty()) {
            text += "[]";
            continue;
        }
        text += "[\n";
        for (size_t i = 0; i < events.size(); ++i) {
            append_record(text, *events[i], RECORD_INDENT);
            text += i + 1 < events.size() ? ",\n" : "\n";
            if (text.size() >= CHUNK_BYTES) {
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                text.clear();
            }
        }
        text += "  ]";
    }
    // The last day ended without a newline, so one comes before the closing brace.
    text += "\n}";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The opening bracket is not indented, so the array can follow a key on the same line. With depth
// 1 the closing bracket gets 2 spaces, records 4 and fields 6; a negative depth counts as 0. The
// callback may run several times, and its view is valid only during the call because the buffer is
// reused.
void write_events_ascii_json(const EventList& events,
                             const std::function<void(std::string_view)>& write, int depth) {
    if (events.empty()) {
        write("[]");
        return;
    }
    const std::string outer(static_cast<size_t>(std::max(depth, 0)) * 2, ' ');
    const std::string inner = outer + "  ";
    std::string out;
    out.reserve(CHUNK_BYTES + 4096);
    out += "[\n";
    for (size_t i = 0; i < events.size(); ++i) {
        append_record(out, *events[i], inner);
        out += i + 1 < events.size() ? ",\n" : "\n";
        if (out.size() >= CHUNK_BYTES) {
            write(out);
            out.clear();
        }
    }
    out += outer;
    out += "]";
    // Always has something to pass on, at least the closing bracket, even right after a full
    // chunk.
    write(out);
}

}  // namespace orvela
