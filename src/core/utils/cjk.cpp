#include <array>
#include <utility>

#include "core/utils/fonts.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

// Disjoint and ascending: the walk stops once a range starts above the code point.
constexpr std::array<std::pair<char32_t, char32_t>, 20> CJK_RANGES = {{
    {0x2E80, 0x2EFF}, {0x2F00, 0x2FDF}, {0x3000, 0x303F}, {0x3040, 0x309F}, {0x30A0, 0x30FF},
    {0x3100, 0x312F}, {0x3130, 0x318F}, {0x3190, 0x319F}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF},
    {0x3200, 0x32FF}, {0x3300, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA960, 0xA97F},
    {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x2FFFF},
}};

}  // namespace

bool is_cjk_code_point(char32_t code_point) {
    for (const auto& [low, high] : CJK_RANGES) {
        if (code_point < low)
            return false;
        if (code_point <= high)
            return true;
    }
    return false;
}

bool contains_cjk(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        if (is_cjk_code_point(next_code_point(text, pos)))
            return true;
    }
    return false;
}

}  // namespace orvela
