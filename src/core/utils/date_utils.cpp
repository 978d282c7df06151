#include "core/utils/date_utils.h"

#include <charconv>
#include <cstdio>

namespace orvela {

namespace {

constexpr std::array<std::string_view, 12> MONTH_NAMES = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> MONTH_ABBREVIATIONS = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> WEEKDAY_ABBREVIATIONS = {"Mon", "Tue", "Wed", "Thu",
                                                                   "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> HEADERS_SUNDAY = {"Sun", "Mon", "Tue", "Wed",
                                                            "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> SHORT_MONDAY = {"M", "T", "W", "T", "F", "S", "S"};
constexpr std::array<std::string_view, 7> SHORT_SUNDAY = {"S", "M", "T", "W", "T", "F", "S"};

bool read_digits(std::string_view text, int& value) {
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year))
        return 29;
    return DAYS[month - 1];
}

int days_in_year(int year) {
    return is_leap_year(year) ? 366 : 365;
}

bool is_valid_date(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// Howard Hinnant's days_from_civil / civil_from_days.
long long days_from_civil(const Date& date) {
    long long y = date.year;
    const unsigned m = static_cast<unsigned>(date.month);
    const unsigned d = static_cast<unsigned>(date.day);
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

Date civil_from_days(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

Date add_days(const Date& date, long long days) {
    return civil_from_days(days_from_civil(date) + days);
}

long long days_between(const Date& from, const Date& to) {
    return days_from_civil(to) - days_from_civil(from);
}

int weekday_monday0(const Date& date) {
    const long long z = days_from_civil(date);  // 1970-01-01 was a Thursday (3)
    return static_cast<int>(((z + 3) % 7 + 7) % 7);
}

int iso_week_number(const Date& date) {
    // The Thursday of the date's week decides the ISO year; count weeks from its 1 January.
    const Date thursday = add_days(date, 3 - weekday_monday0(date));
    const Date jan1{thursday.year, 1, 1};
    return static_cast<int>(days_between(jan1, thursday) / 7 + 1);
}

MonthGrid get_month_calendar(int year, int month, bool week_starts_sunday) {
    const int n = days_in_month(year, month);
    const int monday0 = weekday_monday0(Date{year, month, 1});
    const int offset = week_starts_sunday ? (monday0 + 1) % 7 : monday0;
    const int rows = (offset + n + 6) / 7;
    MonthGrid grid(static_cast<size_t>(rows), std::array<int, 7>{});
    for (int day = 1; day <= n; ++day) {
        const int cell = offset + day - 1;
        grid[static_cast<size_t>(cell / 7)][static_cast<size_t>(cell % 7)] = day;
    }
    return grid;
}

const std::array<std::string_view, 7>& get_weekday_headers(bool week_starts_sunday) {
    return week_starts_sunday ? HEADERS_SUNDAY : WEEKDAY_ABBREVIATIONS;
}

const std::array<std::string_view, 7>& get_weekday_headers_short(bool week_starts_sunday) {
    return week_starts_sunday ? SHORT_SUNDAY : SHORT_MONDAY;
}

std::string_view format_month_name(int month) {
    return MONTH_NAMES.at(static_cast<size_t>(month - 1));
}

std::string_view abbreviated_month_name(int month) {
    return MONTH_ABBREVIATIONS.at(static_cast<size_t>(month - 1));
}

std::string_view abbreviated_weekday_name(const Date& date) {
    return WEEKDAY_ABBREVIATIONS[static_cast<size_t>(weekday_monday0(date))];
}

char* put_two_digits(char* at, int value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
}

void append_two_digits(std::string& out, int value) {
    char digits[2];
    put_two_digits(digits, value);
    out.append(digits, 2);
}

void append_iso_date(std::string& out, const Date& date) {
    if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 &&
        date.day >= 0 && date.day <= 99) {
        // The common case without printf, appended in one piece: this runs for every record
        // printed or cached.
        char text[10];
        char* at = put_two_digits(put_two_digits(text, date.year / 100), date.year % 100);
        *at++ = '-';
        at = put_two_digits(at, date.month);
        *at++ = '-';
        put_two_digits(at, date.day);
        out.append(text, sizeof text);
        return;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    out += buffer;
}

std::string format_date_for_page_name(const Date& date) {
    std::string text;
    append_iso_date(text, date);
    return text;
}

std::optional<Date> parse_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int year = 0, month = 0, day = 0;
    if (!read_digits(text.substr(0, 4), year) || !read_digits(text.substr(5, 2), month) ||
        !read_digits(text.substr(8, 2), day) || !is_valid_date(year, month, day)) {
        return std::nullopt;
    }
    return Date{year, month, day};
}

}  // namespace orvela
