// Gregorian calendar arithmetic shared by the planner pages and the event record.
// Pure functions: no time zone, no locale.
#pragma once

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvela {

// A calendar date (proleptic Gregorian).
struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
    auto operator<=>(const Date&) const = default;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);
int days_in_year(int year);
bool is_valid_date(int year, int month, int day);

// Days since 1970-01-01 and back.
long long days_from_civil(const Date& date);
Date civil_from_days(long long days);
Date add_days(const Date& date, long long days);
// Number of days from `from` to `to` (negative when `to` is earlier).
long long days_between(const Date& from, const Date& to);

// 0 = Monday ... 6 = Sunday.
int weekday_monday0(const Date& date);
// ISO 8601 week number (1..53), ignoring the ISO week-numbering year.
int iso_week_number(const Date& date);

using MonthGrid = std::vector<std::array<int, 7>>;
// Rows of a month by weeks; cells hold the day of the month or 0.
MonthGrid get_month_calendar(int year, int month, bool week_starts_sunday);
const std::array<std::string_view, 7>& get_weekday_headers(bool week_starts_sunday);
const std::array<std::string_view, 7>& get_weekday_headers_short(bool week_starts_sunday);
std::string_view format_month_name(int month);
std::string_view abbreviated_month_name(int month);
std::string_view abbreviated_weekday_name(const Date& date);
// YYYY-MM-DD, the day-map key.
std::string format_date_for_page_name(const Date& date);
// The same text appended to `out` (no temporary string: this runs for every cached record).
void append_iso_date(std::string& out, const Date& date);
// A number from 0 to 99 as exactly two decimal digits.
void append_two_digits(std::string& out, int value);
// The same two digits written at `at`; returns the place after them.
char* put_two_digits(char* at, int value);
// Reads exactly YYYY-MM-DD; nullopt when the text is not a valid date.
std::optional<Date> parse_iso_date(std::string_view text);

}  // namespace orvela
