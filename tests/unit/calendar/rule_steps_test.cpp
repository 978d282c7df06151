// The steps of rules whose occurrences are a fixed number of days apart are made by date
// arithmetic; they must be the steps libical's iterator gives, counted from DTSTART and when
// skipping straight to a later date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/calendar/rule_steps.h"

namespace orvela {
namespace {

struct Step {
    Date date;
    long long seconds_of_day;
    bool operator==(const Step&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Step. A time
// of 23:30 prints as +84600.
void PrintTo(const Step& step, std::ostream* out) {
    *out << step.date.year << "-" << step.date.month << "-" << step.date.day << "+"
         << step.seconds_of_day;
}

// The rules walked with this limit have no COUNT or UNTIL, so it is what ends each walk.
constexpr size_t STEPS = 200;

// A rule read from its text. libical copies an RSCALE name into it, which its reader frees.
class RuleOf {
  public:
    explicit RuleOf(const std::string& text)
        : _rule(icalrecurrencetype_from_string(text.c_str())) {}
    ~RuleOf() { std::free(_rule.rscale); }
    // A copy would hold the same rscale pointer and free it a second time.
    RuleOf(const RuleOf&) = delete;
    RuleOf& operator=(const RuleOf&) = delete;
    operator const icalrecurrencetype&() const { return _rule; }

  private:
    icalrecurrencetype _rule;
};

// Runs one walk and keeps its first STEPS occurrences on or after `from`. Earlier ones are dropped
// here, so a walk that begins at DTSTART and one that skips ahead give lists that can be compared.
std::vector<Step> collect(const std::function<void(const RuleStepVisitor&)>& run,
                          const Date& from) {
    std::vector<Step> steps;
    run([&](const Date& date, long long seconds_of_day) {
        if (date >= from)
            steps.push_back({date, seconds_of_day});
        // False stops the walk. While the dates are still before `from` the list is empty, so the
        // walk goes on.
        return steps.size() < STEPS;
    });
    return steps;
}

TEST(RuleSteps, FixedDayStepsAreTheStepsOfLibical) {
    struct Start {
        Date date;
        long long seconds_of_day;
        bool all_day;
    };
    // Days where date arithmetic could slip: a leap day, ends of years, and the two days in 2025
    // when New York's clocks change, at 02:30, which is skipped, and at 01:59:59, which occurs
    // twice.
    const std::vector<Start> starts = {
        {{2013, 1, 5}, 23 * 3600 + 30 * 60, false},
        {{2020, 2, 29}, 0, true},
        {{2024, 12, 31}, 8 * 3600, false},
        {{2025, 3, 9}, 2 * 3600 + 30 * 60, false},
        {{1999, 12, 31}, 0, true},
        {{2025, 11, 2}, 3600 + 59 * 60 + 59, false},
    };
    for (const std::string text :
         {"FREQ=DAILY", "FREQ=DAILY;INTERVAL=2", "FREQ=DAILY;INTERVAL=3", "FREQ=DAILY;INTERVAL=7",
          "FREQ=DAILY;INTERVAL=45", "FREQ=WEEKLY", "FREQ=WEEKLY;INTERVAL=2",
          "FREQ=WEEKLY;INTERVAL=3;WKST=SU", "FREQ=WEEKLY;INTERVAL=5;WKST=TH"}) {
        const RuleOf rule(text);
        ASSERT_TRUE(has_fixed_day_steps(rule)) << text;
        for (const Start& start : starts) {
            // Days from the start to `from`: before it, on it, shortly after it, and years on.
            // With INTERVAL=45 and 200 days ahead, the first step kept is day 225, the fifth
            // interval.
            for (const long long ahead : {-10LL, 0LL, 1LL, 17LL, 200LL, 3 * 365LL + 5}) {
                const Date from = add_days(start.date, ahead);
                const auto arithmetic = collect(
                    [&](const RuleStepVisitor& visit) {
                        for_each_fixed_day_step(rule, start.date, start.seconds_of_day, from,
                                                visit);
                    },
                    from);
                const auto counted = collect(
                    [&](const RuleStepVisitor& visit) {
                        EXPECT_TRUE(for_each_libical_step(rule, start.date, start.seconds_of_day,
                                                          start.all_day, start.date, visit));
                    },
                    from);
                const auto skipped = collect(
                    [&](const RuleStepVisitor& visit) {
                        EXPECT_TRUE(for_each_libical_step(rule, start.date, start.seconds_of_day,
                                                          start.all_day, from, visit));
                    },
                    from);
                // Checked first, since two empty lists would also be equal.
                ASSERT_EQ(arithmetic.size(), STEPS);
                EXPECT_EQ(arithmetic, counted) << text << " ahead " << ahead;
                EXPECT_EQ(arithmetic, skipped) << text << " ahead " << ahead;
            }
        }
    }
}

// libical's iterator, skipped to a day just after the start, used to lose the phase of weekly
// rules with an INTERVAL.
TEST(RuleSteps, SkippingAheadKeepsThePhaseOfWeeklyIntervals) {
    for (const std::string text :
         {"FREQ=WEEKLY;INTERVAL=2;WKST=TU;BYDAY=SU", "FREQ=WEEKLY;INTERVAL=3;WKST=WE;BYDAY=SU",
          "FREQ=WEEKLY;INTERVAL=2;WKST=SA;BYDAY=TU,SA", "FREQ=WEEKLY;INTERVAL=5;WKST=FR"}) {
        const RuleOf rule(text);
        // The first two starts are Sundays, the third a Wednesday. With INTERVAL=2 and BYDAY=SU
        // from 2024-12-29, the next step is 2025-01-12; a walk that lost its phase could give
        // 2025-01-05.
        for (const Date start : {Date{2024, 12, 29}, Date{2013, 2, 10}, Date{2025, 6, 4}}) {
            // Forty days is more than the longest interval here, five weeks, so `from` falls on
            // each day of a full cycle.
            for (long long ahead = 1; ahead <= 40; ++ahead) {
                const Date from = add_days(start, ahead);
                const auto steps_from = [&](const Date& skip_to) {
                    return collect(
                        [&](const RuleStepVisitor& visit) {
                            EXPECT_TRUE(for_each_libical_step(rule, start, 9 * 3600, false, skip_to,
                                                              visit));
                        },
                        from);
                };
                EXPECT_EQ(steps_from(from), steps_from(start)) << text << " ahead " << ahead;
            }
        }
    }
}

TEST(RuleSteps, OnlyRulesWithoutFiltersOrCountHaveFixedDaySteps) {
    struct Case {
        const char* rule;
        bool fixed;
    };
    // WKST alone does not move the steps of a weekly rule without BYDAY, so it is allowed. An
    // hourly rule with INTERVAL=24 is refused although its steps are a day long, and a daily rule
    // is refused once it has an RSCALE.
    for (const Case& c : std::vector<Case>{
             {"FREQ=DAILY;INTERVAL=4", true},
             {"FREQ=WEEKLY;WKST=SU", true},
             {"FREQ=DAILY;COUNT=10", false},
             {"FREQ=DAILY;UNTIL=20250301", false},
             {"FREQ=WEEKLY;BYDAY=MO", false},
             {"FREQ=DAILY;BYMONTH=3", false},
             {"FREQ=DAILY;BYHOUR=8,17", false},
             {"FREQ=DAILY;BYSETPOS=1;BYMONTHDAY=1", false},
             {"FREQ=MONTHLY", false},
             {"FREQ=YEARLY", false},
             {"FREQ=HOURLY;INTERVAL=24", false},
             {"RSCALE=HEBREW;FREQ=DAILY", false},
         }) {
        EXPECT_EQ(has_fixed_day_steps(RuleOf(c.rule)), c.fixed) << c.rule;
    }
}

}  // namespace
}  // namespace orvela
