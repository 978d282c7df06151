// UTF-8 decoding into Unicode scalar values. Invalid bytes decode as U+FFFD, one per byte.
#pragma once

#include <string>
#include <string_view>

namespace orvela {

std::u32string utf8_to_code_points(std::string_view text);
void append_utf8(std::string& out, char32_t code_point);
std::string code_points_to_utf8(std::u32string_view code_points);

// Decodes the code point at text[pos] and advances pos past it.
char32_t next_code_point(std::string_view text, size_t& pos);

}  // namespace orvela
