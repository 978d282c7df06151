// The PDF standard fonts Helvetica and Helvetica-Bold: their WinAnsi encoding and glyph widths.
// They are not embedded, so a text in them is written as WinAnsi codes and measured here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvela {

// Unicode character of each WinAnsi code; 0 where the encoding has none.
extern const std::array<char16_t, 256> WIN_ANSI_UNICODE;
// Glyph widths in 1/1000 em by WinAnsi code.
extern const std::array<std::uint16_t, 256> HELVETICA_WIDTHS;
extern const std::array<std::uint16_t, 256> HELVETICA_BOLD_WIDTHS;

// The WinAnsi code of a character; '?' for a character the encoding lacks.
unsigned char win_ansi_code(char32_t code_point);

// The UTF-8 text as WinAnsi codes, appended to `out`.
void append_win_ansi(std::string& out, std::string_view utf8);

// Width of a UTF-8 text in 1/1000 em.
std::uint32_t win_ansi_text_width(std::string_view utf8,
                                  const std::array<std::uint16_t, 256>& widths);

}  // namespace orvela
