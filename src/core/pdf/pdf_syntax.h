// The text of PDF values as the writer puts them into content streams and objects: numbers in
// short form, names and literal strings with their special characters escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvela {

// Room `format_pdf_number` needs at most.
constexpr size_t PDF_NUMBER_SIZE = 32;

// A number with at most three decimals, no trailing zeros, never an exponent, whatever the C
// library locale says. Rounds half away from zero, as llround does. Writes at most
// PDF_NUMBER_SIZE characters from `p` and returns their end: this runs for every coordinate
// of every page.
char* format_pdf_number(char* p, double value);

void append_pdf_number(std::string& out, double value);

// A number written with as many digits as it takes to read back the same double.
void append_exact_pdf_number(std::string& out, double value);

// "/Name", with bytes outside the regular characters written as #XX.
void append_pdf_name(std::string& out, std::string_view name);

// "(text)", with parentheses and backslashes escaped and control and non-ASCII bytes in octal.
void append_pdf_string(std::string& out, std::string_view bytes);

// "12 0 R"
void append_pdf_reference(std::string& out, int number);

}  // namespace orvela
