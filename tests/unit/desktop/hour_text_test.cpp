/*
 * Checks the hour texts of the settings window in both forms, "6pm" and "18:00", and the choices
 * built from them. The tests begin with writing and reading single hours, since the option lists
 * and the switch between forms depend on that. Unreadable text gives an empty optional, which the
 * functions for the end hour and the form switch pass on to their caller.
 */
#include "core/desktop/hour_text.h"

#include <gtest/gtest.h>

namespace orvela::desktop {
namespace {

using Options = std::vector<std::string>;

// Despite its name, ampm_to_hour reads both forms, so either text of an hour must lead back to the
// same number.
TEST(HourText, BothFormsAndReadingThemBack) {
    struct Case {
        int hour;
        std::string ampm;
        std::string clock24;
    };
    const Case cases[] = {{0, "12am", "00:00"},  {1, "1am", "01:00"},   {9, "9am", "09:00"},
                          {11, "11am", "11:00"}, {12, "12pm", "12:00"}, {13, "1pm", "13:00"},
                          {18, "6pm", "18:00"},  {23, "11pm", "23:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_EQ(hour_to_ampm(c.hour), c.ampm);
        EXPECT_EQ(hour_to_24hr(c.hour), c.clock24);
        EXPECT_EQ(format_hour(c.hour, false), c.ampm);
        EXPECT_EQ(format_hour(c.hour, true), c.clock24);
        EXPECT_EQ(ampm_to_hour(c.ampm), c.hour);
        EXPECT_EQ(ampm_to_hour(c.clock24), c.hour);
    }
    for (const bool use_24hr : {false, true}) {
        const Options options = hour_options(use_24hr);
        // Ends the test on a wrong size, because the loop below indexes up to 23. An option's
        // position in the list is its hour.
        ASSERT_EQ(options.size(), 24u);
        for (int hour = 0; hour < 24; ++hour)
            EXPECT_EQ(ampm_to_hour(options[static_cast<size_t>(hour)]), hour) << use_24hr;
    }
}

// Minutes are accepted but dropped, so 13:30 gives 13. Letter case and a leading space don't
// matter. A text without digits, an hour out of range such as 24:00 or 13pm, and a number too
// large for an int all give nothing.
TEST(HourText, ReadingTypedTexts) {
    const std::pair<std::string, std::optional<int>> cases[] = {{"12AM", 0},
                                                                {"12Pm", 12},
                                                                {"7AM", 7},
                                                                {"13:30", 13},
                                                                {"8:15", 8},
                                                                {"0:00", 0},
                                                                {" 9am", 9},
                                                                {"junk", std::nullopt},
                                                                {"", std::nullopt},
                                                                {"pm", std::nullopt},
                                                                {"am", std::nullopt},
                                                                {"24:00", std::nullopt},
                                                                {"13pm", std::nullopt},
                                                                {":00", std::nullopt},
                                                                {"x:00", std::nullopt},
                                                                {"-1:00", std::nullopt},
                                                                {"99999999999am", std::nullopt}};
    for (const auto& [text, hour] : cases)
        EXPECT_EQ(ampm_to_hour(text), hour) << '"' << text << '"';
}

// The options run from 8 to 12 hours after the start, wrapping at midnight, and an end that isn't
// among them is reset to 10 hours after the start. For 11pm that is 23 + 8 = 31, so 7am, up to
// 11am; 6pm isn't offered, and 23 + 10 = 33 gives 9am.
TEST(HourText, DayEndOptionsAndReset) {
    struct Case {
        std::string start;
        std::string end;
        bool use_24hr;
        Options options;
        std::string end_after;
    };
    const Case cases[] = {
        {"8am", "10pm", false, {"4pm", "5pm", "6pm", "7pm", "8pm"}, "6pm"},
        {"8am", "7pm", false, {"4pm", "5pm", "6pm", "7pm", "8pm"}, "7pm"},
        {"12pm", "6pm", false, {"8pm", "9pm", "10pm", "11pm", "12am"}, "10pm"},
        {"4pm", "12am", false, {"12am", "1am", "2am", "3am", "4am"}, "12am"},
        {"11pm", "6pm", false, {"7am", "8am", "9am", "10am", "11am"}, "9am"},
        {"08:00", "18:00", true, {"16:00", "17:00", "18:00", "19:00", "20:00"}, "18:00"},
        // An end in the other form is not among the options.
        {"08:00", "6pm", true, {"16:00", "17:00", "18:00", "19:00", "20:00"}, "18:00"},
        {"20:00", "", true, {"04:00", "05:00", "06:00", "07:00", "08:00"}, "06:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " " + c.end);
        const auto choice = update_end_hour_options(c.start, c.end, c.use_24hr);
        // Must stop the test when empty, as the next lines dereference the result.
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->options, c.options);
        EXPECT_EQ(choice->end_text, c.end_after);
    }
    // Without a readable start there is nothing to count the options from.
    EXPECT_FALSE(update_end_hour_options("noon", "6pm", false));
}

// Switching rewrites both texts in the new form and rebuilds both option lists, so no list is left
// in the old form.
TEST(HourText, SwitchingFormKeepsBothHours) {
    const auto to_24 = switch_hour_form("8am", "6pm", true);
    ASSERT_TRUE(to_24);
    EXPECT_EQ(to_24->start_options, hour_options(true));
    EXPECT_EQ(to_24->start_text, "08:00");
    EXPECT_EQ(to_24->end.options, (Options{"16:00", "17:00", "18:00", "19:00", "20:00"}));
    EXPECT_EQ(to_24->end.end_text, "18:00");

    // The end lies past midnight: 16 + 8 = 24 wraps to 12am, and 02:00 is found among the options
    // as 2am.
    const auto to_12 = switch_hour_form("16:00", "02:00", false);
    ASSERT_TRUE(to_12);
    EXPECT_EQ(to_12->start_options, hour_options(false));
    EXPECT_EQ(to_12->start_text, "4pm");
    EXPECT_EQ(to_12->end.options, (Options{"12am", "1am", "2am", "3am", "4am"}));
    EXPECT_EQ(to_12->end.end_text, "2am");

    // The end keeps its hour even where the options would reset it.
    const auto kept = switch_hour_form("8am", "11pm", true);
    // For a start of 8am the options are 16:00 to 20:00, and update_end_hour_options would turn
    // 11pm into 18:00. A mere change of form must not alter the user's setting.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->end.end_text, "23:00");

    // Either text being unreadable fails the whole switch, so the caller never gets half a result.
    EXPECT_FALSE(switch_hour_form("junk", "6pm", true));
    EXPECT_FALSE(switch_hour_form("8am", "junk", true));
}

}  // namespace
}  // namespace orvela::desktop
