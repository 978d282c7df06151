#include "core/utils/color.h"

#include <cstdio>

namespace orvela {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Color> Color::from_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    unsigned char parts[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_value(text[static_cast<size_t>(1 + 2 * i)]);
        const int low = hex_value(text[static_cast<size_t>(2 + 2 * i)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        parts[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return Color{parts[0], parts[1], parts[2]};
}

std::string Color::to_hex() const {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", r, g, b);
    return buffer;
}

}  // namespace orvela
