// Opaque RGB colours: the palette and "#RRGGBB" texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvela {

struct Color {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    bool operator==(const Color&) const = default;

    // Reads "#RRGGBB" (either case); nullopt for anything else.
    static std::optional<Color> from_hex(std::string_view text);
    // "#RRGGBB" in upper case.
    std::string to_hex() const;
};

namespace colors {
inline constexpr Color BLACK{0x00, 0x00, 0x00};
inline constexpr Color WHITE{0xFF, 0xFF, 0xFF};
inline constexpr Color GREY{0x80, 0x80, 0x80};
inline constexpr Color LIGHT_GREY{0xD3, 0xD3, 0xD3};
inline constexpr Color WEEKEND{0x66, 0x66, 0x66};
inline constexpr Color MINI_GRID{0xAA, 0xAA, 0xAA};
inline constexpr Color DEFAULT_EVENT{0x4A, 0x4A, 0x4A};
}  // namespace colors

}  // namespace orvela
