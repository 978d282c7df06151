#include "core/utils/date_time.h"

#include <cstdio>

namespace orvela {

namespace {

bool digits(std::string_view text, size_t pos, size_t count, int& value) {
    if (pos + count > text.size())
        return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

long long DateTime::epoch_seconds() const {
    return days_from_civil(date) * 86400LL + hour * 3600LL + minute * 60LL + second -
           utc_offset_seconds;
}

DateTime DateTime::from_epoch(long long epoch_seconds, int utc_offset_seconds) {
    const long long local = epoch_seconds + utc_offset_seconds;
    long long days = local / 86400;
    long long rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime result;
    result.date = civil_from_days(days);
    result.hour = static_cast<int>(rest / 3600);
    result.minute = static_cast<int>(rest % 3600 / 60);
    result.second = static_cast<int>(rest % 60);
    result.utc_offset_seconds = utc_offset_seconds;
    return result;
}

void append_iso_date_time(std::string& out, const DateTime& value) {
    const int offset = value.utc_offset_seconds;
    const int magnitude = offset < 0 ? -offset : offset;
    append_iso_date(out, value.date);
    const auto two_digits = [](int part) { return part >= 0 && part <= 99; };
    if (two_digits(value.hour) && two_digits(value.minute) && two_digits(value.second) &&
        magnitude < 100 * 3600) {
        char text[15];
        text[0] = 'T';
        char* at = put_two_digits(text + 1, value.hour);
        *at++ = ':';
        at = put_two_digits(at, value.minute);
        *at++ = ':';
        at = put_two_digits(at, value.second);
        *at++ = offset < 0 ? '-' : '+';
        at = put_two_digits(at, magnitude / 3600);
        *at++ = ':';
        put_two_digits(at, magnitude % 3600 / 60);
        out.append(text, sizeof text);
    } else {
        // Out-of-range parts (never made by this program's own arithmetic): printf's widths.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "T%02d:%02d:%02d%c%02d:%02d", value.hour, value.minute,
                      value.second, offset < 0 ? '-' : '+', magnitude / 3600,
                      magnitude % 3600 / 60);
        out += buffer;
    }
    if (magnitude % 60 != 0) {
        out += ':';
        append_two_digits(out, magnitude % 60);
    }
}

std::string format_iso_date_time(const DateTime& value) {
    std::string text;
    append_iso_date_time(text, value);
    return text;
}

std::string format_hh_mm(const DateTime& value) {
    if (value.hour < 0 || value.hour > 99 || value.minute < 0 || value.minute > 99) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", value.hour, value.minute);
        return buffer;
    }
    std::string text;
    append_two_digits(text, value.hour);
    text += ':';
    append_two_digits(text, value.minute);
    return text;
}

std::optional<DateTime> parse_iso_date_time(std::string_view text) {
    if (text.size() < 19 || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    auto date = parse_iso_date(text.substr(0, 10));
    DateTime result;
    if (!date || !digits(text, 11, 2, result.hour) || !digits(text, 14, 2, result.minute) ||
        !digits(text, 17, 2, result.second) || result.hour > 23 || result.minute > 59 ||
        result.second > 60) {
        return std::nullopt;
    }
    result.date = *date;
    size_t pos = 19;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
    }
    if (pos == text.size())
        return result;
    if (text[pos] == 'Z' && pos + 1 == text.size())
        return result;
    if (text[pos] != '+' && text[pos] != '-')
        return std::nullopt;
    const int sign = text[pos] == '-' ? -1 : 1;
    int hours = 0, minutes = 0, seconds = 0;
    if (!digits(text, pos + 1, 2, hours) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !digits(text, pos + 4, 2, minutes) || hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    // Local mean time offsets have seconds: +HH:MM:SS, as they are written.
    if (pos + 6 != text.size() && (pos + 9 != text.size() || text[pos + 6] != ':' ||
                                   !digits(text, pos + 7, 2, seconds) || seconds > 59)) {
        return std::nullopt;
    }
    result.utc_offset_seconds = sign * (hours * 3600 + minutes * 60 + seconds);
    return result;
}

}  // namespace orvela
