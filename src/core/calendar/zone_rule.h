// The rule that carries a zone on after the last change its compiled zone file lists: the
// POSIX TZ text ("CET-1CEST,M3.5.0,M10.5.0/3") that zone files of version 2 and later end
// with. The system's files list changes only up to 2037; later years follow this rule.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvela {

class ZoneRule {
  public:
    // A day of the year on which the offset changes, and the wall-clock time of the change
    // (seconds, may lie outside 0..24 h) in the offset in force before it.
    struct Change {
        enum class Kind { julian_no_leap, zero_based, month_week_day };
        Kind kind = Kind::month_week_day;
        int day = 0;      // Jn: 1..365 (29 February never counted); n: 0..365
        int month = 0;    // Mm.w.d: 1..12
        int week = 0;     // 1..5, 5 = the last such weekday of the month
        int weekday = 0;  // 0 = Sunday
        int time = 7200;
    };

    // The offset in force from `begin` (inclusive) to `end` (exclusive), in UTC seconds.
    struct Period {
        long long begin = 0;
        long long end = 0;
        int offset = 0;
    };

    // nullopt when the text is no rule this reader knows (a daylight-saving name without its
    // change dates counts as such).
    static std::optional<ZoneRule> parse(std::string_view text);

    bool has_daylight_saving() const { return _daylight_saving; }
    int standard_offset() const { return _standard_offset; }
    int daylight_offset() const { return _daylight_offset; }
    // The period of the rule that holds the instant `utc_seconds`.
    Period period_at(long long utc_seconds) const;

  private:
    int _standard_offset = 0;  // UTC offset in seconds, east positive
    int _daylight_offset = 0;
    bool _daylight_saving = false;
    Change _start;  // into daylight-saving time
    Change _end;    // back to standard time
};

// The rule text at the end of a compiled zone file (TZif version 2 or later); nullopt when
// the file cannot be read, is of version 1, or ends without it.
std::optional<std::string> read_zone_file_rule(const std::filesystem::path& path);

}  // namespace orvela
