/*
 * Reads ints from typed text and from stored settings values, giving nullopt rather than a clamped
 * or partly read number.
 */
#include "core/desktop/whole_number.h"

#include <charconv>
#include <limits>

namespace orvela::desktop {

namespace {

constexpr std::string_view SPACES = " \t\n\r\f\v";

}  // namespace

std::string_view trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(SPACES);
    // Without this check substr would throw for a text of nothing but spaces.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(SPACES) - first + 1);
}

std::optional<int> read_whole_number(std::string_view text) {
    text = trim_spaces(text);
    // from_chars takes a minus sign but not a plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12a" stops before the end and "99999999999" is out of range; both are refused.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<int> stored_whole_number(const ConfigValue& value) {
    constexpr auto SMALLEST = std::numeric_limits<int>::min();
    constexpr auto LARGEST = std::numeric_limits<int>::max();
    // Unsigned values also count as integers, so they are handled first: read as long long,
    // 18446744073709551615 would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto number = value.get<unsigned long long>();
        return number <= static_cast<unsigned long long>(LARGEST)
                   ? std::optional<int>(static_cast<int>(number))
                   : std::nullopt;
    }
    if (!value.is_number_integer())
        return std::nullopt;
    const auto number = value.get<long long>();
    return number >= SMALLEST && number <= LARGEST ? std::optional<int>(static_cast<int>(number))
                                                   : std::nullopt;
}

}  // namespace orvela::desktop
