/*
 * Parses a date-time from left to right with one shared position, which the helpers move past what
 * they accept. The outcomes are gathered first and tested together, once after the date and once
 * at the end, so a failed step needs no exit of its own. Ranges are checked only after the whole
 * text has been used up, and the time point is built last.
 */
#include "core/desktop/local_date_time_text.h"

#include <charconv>

namespace orvela::desktop {

namespace {

constexpr std::size_t MAX_FRACTION_DIGITS = 6;

// Reads `count` digits at `pos` and moves past them.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
    if (pos + count > text.size())
        return std::nullopt;
    // Each character is checked first because from_chars would take a minus sign and would stop
    // quietly at a letter, reading "1x" as 1. With at most six digits the value fits an int.
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    }
    int value = 0;
    std::from_chars(text.data() + pos, text.data() + pos + count, value);
    pos += count;
    return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// ".ffffff" at `pos` as microseconds (nothing there reads as 0); nullopt when malformed.
std::optional<int> fraction(std::string_view text, std::size_t& pos) {
    if (!expect(text, pos, '.'))
        return 0;
    std::size_t count = 0;
    while (pos + count < text.size() && text[pos + count] >= '0' && text[pos + count] <= '9')
        ++count;
    // A dot with no digit after it, or with more than six, makes the whole text unreadable;
    // nothing is rounded.
    if (count == 0 || count > MAX_FRACTION_DIGITS)
        return std::nullopt;
    int value = *digits(text, pos, count);
    // Missing places count as zeros: ".5" is read as 5 and grows to 500000 microseconds.
    for (; count < MAX_FRACTION_DIGITS; ++count)
        value *= 10;
    return value;
}

}  // namespace

std::optional<LocalTime> read_local_date_time(std::string_view text) {
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4);
    const bool dash1 = expect(text, pos, '-');
    const auto month = digits(text, pos, 2);
    const bool dash2 = expect(text, pos, '-');
    const auto day = digits(text, pos, 2);
    // The last test also guards text[pos] below, as a bare date ends here.
    if (!year || !dash1 || !month || !dash2 || !day || pos >= text.size())
        return std::nullopt;
    const bool iso = text[pos] == 'T';
    if (!iso && text[pos] != ' ')
        return std::nullopt;
    ++pos;
    const auto hour = digits(text, pos, 2);
    const bool colon = expect(text, pos, ':');
    const auto minute = digits(text, pos, 2);
    std::optional<int> second = 0;
    std::optional<int> micro = 0;
    // Seconds are read only in the "T" form. After a space they stay unread, and the length test
    // below then refuses the text.
    if (iso && pos < text.size()) {
        second = expect(text, pos, ':') ? digits(text, pos, 2) : std::nullopt;
        micro = second ? fraction(text, pos) : std::nullopt;
    }
    // Anything left over fails here, such as a final "Z" or "+02:00".
    if (!hour || !colon || !minute || !second || !micro || pos != text.size())
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // ok() refuses days the month does not have, such as February 30. Hour 24 and second 60 are
    // refused too.
    if (*year < 1 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return LocalTime{std::chrono::local_days{date}.time_since_epoch() + std::chrono::hours(*hour) +
                     std::chrono::minutes(*minute) + std::chrono::seconds(*second) +
                     std::chrono::microseconds(*micro)};
}

}  // namespace orvela::desktop
