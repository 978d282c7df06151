/*
 * Maps Unicode text to one-byte WinAnsi codes and adds up the widths of such codes.
 * append_win_ansi and win_ansi_text_width walk the UTF-8 text in the same way and share
 * win_ansi_code, so the width measured belongs to the codes written, with a '?' for a character
 * that has no code.
 */
#include "core/pdf/standard_font_metrics.h"

#include "core/utils/utf8.h"

namespace orvela {

unsigned char win_ansi_code(char32_t code_point) {
    // Printable ASCII and Latin-1 keep their values; 0x80-0x9F hold the typographic extras.
    if ((code_point >= 0x20 && code_point < 0x7F) || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<unsigned char>(code_point);
    }
    if (code_point > 0xFF && code_point <= 0xFFFF) {
        for (unsigned code = 0x80; code < 0xA0; ++code) {
            // Codes without a character hold 0, which cannot match because code_point is above
            // 0xFF here.
            if (WIN_ANSI_UNICODE[code] == code_point)
                return static_cast<unsigned char>(code);
        }
    }
    return '?';
}

void append_win_ansi(std::string& out, std::string_view utf8) {
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            // Control characters and 0x7F become '?', so no ASCII control code reaches the output.
            out.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
            ++pos;
        } else {
            out.push_back(static_cast<char>(win_ansi_code(next_code_point(utf8, pos))));
        }
    }
}

std::uint32_t win_ansi_text_width(std::string_view utf8,
                                  const std::array<std::uint16_t, 256>& widths) {
    std::uint32_t total = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            total += widths[byte];
            ++pos;
        } else {
            total += widths[win_ansi_code(next_code_point(utf8, pos))];
        }
    }
    return total;
}

}  // namespace orvela
