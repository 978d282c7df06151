/*
 * Builds the text of PDF numbers, names, strings and references. The append functions add to the
 * end of the caller's string, and append_pdf_number goes through format_pdf_number, which writes
 * into a bare buffer and adds no terminating null. Numbers that are not finite come out as 0,
 * because PDF has no notation for them.
 */
#include "core/pdf/pdf_syntax.h"

#include <charconv>
#include <cmath>

namespace orvela {

char* format_pdf_number(char* p, double value) {
    char* const limit = p + PDF_NUMBER_SIZE;
    if (!std::isfinite(value)) {
        *p++ = '0';
        return p;
    }
    double magnitude = std::abs(value) * 1000.0;
    if (magnitude >= 9e15) {
        // Far beyond any page: whole units are exact enough.
        magnitude = std::round(std::abs(value));
        if (value < 0)
            *p++ = '-';
        return std::to_chars(p, limit, magnitude, std::chars_format::fixed, 0).ptr;
    }
    // Below 9e15 a double holds whole numbers exactly, so the subtraction gives the true remainder
    // for rounding: 0.0625 becomes 62.5, then 63, and prints as 0.063.
    auto scaled = static_cast<unsigned long long>(magnitude);
    if (magnitude - static_cast<double>(scaled) >= 0.5)
        ++scaled;
    // The sign waits for the rounding, so -0.0001 prints as 0 and not as -0.
    if (value < 0 && scaled != 0)
        *p++ = '-';
    p = std::to_chars(p, limit, scaled / 1000).ptr;
    // Up to three decimals without trailing zeros, with constant divisors only.
    const auto fraction = static_cast<unsigned>(scaled % 1000);
    if (fraction != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + fraction / 100);
        const unsigned rest = fraction % 100;
        if (rest != 0) {
            *p++ = static_cast<char>('0' + rest / 10);
            if (rest % 10 != 0)
                *p++ = static_cast<char>('0' + rest % 10);
        }
    }
    return p;
}

void append_pdf_number(std::string& out, double value) {
    char buffer[PDF_NUMBER_SIZE];
    out.append(buffer, format_pdf_number(buffer, value));
}

void append_exact_pdf_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.push_back('0');
        return;
    }
    // The smallest doubles take more than 320 characters in fixed notation, which 400 can hold.
    char digits[400];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
    out.append(digits, end);
}

void append_pdf_name(std::string& out, std::string_view name) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    static constexpr std::string_view DELIMITERS = "()<>[]{}/%#";
    out.push_back('/');
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The # is escaped as well, since it starts an escape: the name A B# becomes /A#20B#23.
        if (byte < 0x21 || byte > 0x7E || DELIMITERS.find(c) != std::string_view::npos) {
            out.push_back('#');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
}

void append_pdf_string(std::string& out, std::string_view bytes) {
    out.push_back('(');
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte > 0x7E) {
            out.push_back('\\');
            // Three octal digits each time, so that a digit following in the text is not read as
            // part of the code: 0xE9 becomes \351.
            out.push_back(static_cast<char>('0' + (byte >> 6)));
            out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            out.push_back(c);
        }
    }
    out.push_back(')');
}

void append_pdf_reference(std::string& out, int number) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    out.append(" 0 R");
}

}  // namespace orvela
