#include "core/calendar/zone_rule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/utils/date_utils.h"

namespace orvela {

namespace {

constexpr long long DAY_SECONDS = 86400;
// Zone files are a few kilobytes; anything far larger is no zone file.
constexpr std::streamsize MAX_ZONE_FILE_SIZE = 1 << 20;

long long floor_div(long long value, long long divisor) {
    long long quotient = value / divisor;
    if (value % divisor < 0)
        --quotient;
    return quotient;
}

// Reads the rule text from left to right; every read returns nullopt (or false) when the text
// does not hold what is asked for.
class RuleReader {
  public:
    explicit RuleReader(std::string_view text) : _text(text) {}

    bool at_end() const { return _pos == _text.size(); }
    bool take(char c) {
        if (_pos < _text.size() && _text[_pos] == c) {
            ++_pos;
            return true;
        }
        return false;
    }
    bool next_is_sign_or_digit() const {
        return _pos < _text.size() && (_text[_pos] == '+' || _text[_pos] == '-' ||
                                       std::isdigit(static_cast<unsigned char>(_text[_pos])));
    }

    // An abbreviation: three or more letters, or "<...>" around three or more letters,
    // digits and signs.
    bool skip_name() {
        size_t length = 0;
        if (take('<')) {
            while (_pos < _text.size() && _text[_pos] != '>') {
                const unsigned char c = static_cast<unsigned char>(_text[_pos]);
                if (!std::isalnum(c) && c != '+' && c != '-')
                    return false;
                ++_pos, ++length;
            }
            return take('>') && length >= 3;
        }
        while (_pos < _text.size() && std::isalpha(static_cast<unsigned char>(_text[_pos]))) {
            ++_pos, ++length;
        }
        return length >= 3;
    }

    std::optional<int> number(int low, int high) {
        int value = 0;
        size_t digits = 0;
        while (_pos < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_pos]))) {
            value = value * 10 + (_text[_pos] - '0');
            ++_pos;
            if (++digits > 3)
                return std::nullopt;
        }
        if (digits == 0 || value < low || value > high)
            return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds, hours up to `max_hours`.
    std::optional<int> duration(int max_hours) {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto hours = number(0, max_hours);
        if (!hours)
            return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(0, 59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto rest = number(0, 59);
                if (!rest)
                    return std::nullopt;
                seconds += *rest;
            }
        }
        return sign * seconds;
    }

    // Jn, n or Mm.w.d, then an optional /time.
    std::optional<ZoneRule::Change> change() {
        ZoneRule::Change change;
        if (take('J')) {
            const auto day = number(1, 365);
            if (!day)
                return std::nullopt;
            change.kind = ZoneRule::Change::Kind::julian_no_leap;
            change.day = *day;
        } else if (take('M')) {
            const auto month = number(1, 12);
            const auto week = month && take('.') ? number(1, 5) : std::nullopt;
            const auto weekday = week && take('.') ? number(0, 6) : std::nullopt;
            if (!weekday)
                return std::nullopt;
            change.kind = ZoneRule::Change::Kind::month_week_day;
            change.month = *month;
            change.week = *week;
            change.weekday = *weekday;
        } else {
            const auto day = number(0, 365);
            if (!day)
                return std::nullopt;
            change.kind = ZoneRule::Change::Kind::zero_based;
            change.day = *day;
        }
        if (take('/')) {
            // Zone files allow -167..167 hours here, beyond POSIX's 0..24.
            const auto time = duration(167);
            if (!time)
                return std::nullopt;
            change.time = *time;
        }
        return change;
    }

  private:
    std::string_view _text;
    size_t _pos = 0;
};

// Days since 1970-01-01 of the day on which `change` falls in `year`.
long long change_day(const ZoneRule::Change& change, int year) {
    const long long new_year = days_from_civil(Date{year, 1, 1});
    switch (change.kind) {
        case ZoneRule::Change::Kind::julian_no_leap:
            return new_year + change.day - 1 + (is_leap_year(year) && change.day >= 60 ? 1 : 0);
        case ZoneRule::Change::Kind::zero_based:
            return new_year + change.day;
        case ZoneRule::Change::Kind::month_week_day: {
            const long long first = days_from_civil(Date{year, change.month, 1});
            const int first_weekday = static_cast<int>(((first + 4) % 7 + 7) % 7);  // 0 = Sunday
            long long day =
                first + (change.weekday - first_weekday + 7) % 7 + 7 * (change.week - 1);
            const long long month_end = first + days_in_month(year, change.month);
            while (day >= month_end)
                day -= 7;
            return day;
        }
    }
    return new_year;
}

}  // namespace

std::optional<ZoneRule> ZoneRule::parse(std::string_view text) {
    RuleReader reader(text);
    ZoneRule rule;
    if (!reader.skip_name())
        return std::nullopt;
    // The text counts hours west of Greenwich; offsets here count east.
    const auto standard = reader.duration(24);
    if (!standard)
        return std::nullopt;
    rule._standard_offset = -*standard;
    rule._daylight_offset = rule._standard_offset;
    if (reader.at_end())
        return rule;
    if (!reader.skip_name())
        return std::nullopt;
    rule._daylight_offset = rule._standard_offset + 3600;
    if (reader.next_is_sign_or_digit()) {
        const auto daylight = reader.duration(24);
        if (!daylight)
            return std::nullopt;
        rule._daylight_offset = -*daylight;
    }
    if (!reader.take(','))
        return std::nullopt;
    const auto start = reader.change();
    const auto end = start && reader.take(',') ? reader.change() : std::nullopt;
    if (!end || !reader.at_end())
        return std::nullopt;
    rule._start = *start;
    rule._end = *end;
    rule._daylight_saving = true;
    return rule;
}

ZoneRule::Period ZoneRule::period_at(long long utc_seconds) const {
    constexpr long long FAR_PAST = std::numeric_limits<long long>::min();
    constexpr long long FAR_FUTURE = std::numeric_limits<long long>::max();
    if (!_daylight_saving)
        return {FAR_PAST, FAR_FUTURE, _standard_offset};

    // The changes of the year around the instant and of the years on either side. Where a
    // change back to standard time meets the next change into daylight-saving time (a zone on
    // daylight-saving time all year), the change into it comes second and wins.
    struct Transition {
        long long at;
        int order;  // 0 back to standard time, 1 into daylight-saving time
        int offset;
    };
    std::array<Transition, 6> transitions{};
    const int year = civil_from_days(floor_div(utc_seconds, DAY_SECONDS)).year;
    size_t count = 0;
    for (int y = year - 1; y <= year + 1; ++y) {
        transitions[count++] = {
            change_day(_start, y) * DAY_SECONDS + _start.time - _standard_offset, 1,
            _daylight_offset};
        transitions[count++] = {change_day(_end, y) * DAY_SECONDS + _end.time - _daylight_offset, 0,
                                _standard_offset};
    }
    std::sort(transitions.begin(), transitions.end(), [](const auto& a, const auto& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    const auto after = std::find_if(transitions.begin(), transitions.end(),
                                    [&](const auto& t) { return t.at > utc_seconds; });
    if (after == transitions.begin()) {
        const int before = after->order == 1 ? _standard_offset : _daylight_offset;
        return {FAR_PAST, after->at, before};
    }
    const Transition& current = *std::prev(after);
    return {current.at, after == transitions.end() ? FAR_FUTURE : after->at, current.offset};
}

std::optional<std::string> read_zone_file_rule(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data(static_cast<size_t>(MAX_ZONE_FILE_SIZE) + 1, '\0');
    in.read(data.data(), MAX_ZONE_FILE_SIZE + 1);
    const std::streamsize size = in.gcount();
    if (size > MAX_ZONE_FILE_SIZE)
        return std::nullopt;
    data.resize(static_cast<size_t>(size));
    // "TZif" and a version byte; the rule exists from version 2 on.
    if (data.size() < 6 || data.compare(0, 4, "TZif") != 0 || data[4] < '2' || data.back() != '\n')
        return std::nullopt;
    // The file ends with "\n" rule "\n"; the rule itself holds no line end.
    const size_t open = data.rfind('\n', data.size() - 2);
    if (open == std::string::npos)
        return std::nullopt;
    return data.substr(open + 1, data.size() - open - 2);
}

}  // namespace orvela
