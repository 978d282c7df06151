/*
 * Covers the way between the stored configuration and the texts and boxes of the settings form, in
 * both directions. Reading turns stored values into what the form shows and puts defaults in place
 * of values it cannot show, without writing the file. Saving converts the texts back key by key in
 * a fixed order and gives up at the first text it cannot read. The filled form and its list of
 * expected keys belong together: the tests for saving compare one with the other, so a change to
 * either needs the same change in its partner.
 */
#include "core/desktop/settings_form.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"

namespace orvela::testing {
namespace {

using desktop::SettingsForm;

// Every text readable, every box the other way from its default.
SettingsForm filled_form() {
    // auto_sync_on_connect is not set here, because the twelve saved keys hold no entry for it.
    SettingsForm form;
    form.year = "2027";
    form.start_hour = "4pm";
    form.end_hour = "2am";
    form.timezone = "Asia/Tokyo";
    form.show_todos = false;
    form.week_starts_sunday = true;
    form.use_24hr_clock = true;
    form.show_sync_success_message = true;
    form.full_width_events = true;
    form.daily_note_pages = "3";
    form.sync_folder = "/home/u/Planner";
    form.pdf_filename = "Year.pdf";
    return form;
}

// The order is part of what is tested: it is the order of saving, and the test of stopped saves
// uses positions in this list. The values are the converted ones, so "4pm" appears as 16, "2am" as
// 2, the page count "3" as a number, and "Year.pdf" without its ending.
const std::vector<std::pair<std::string, ConfigValue>> FILLED_KEYS = {
    {"default_year", 2027},
    {"start_hour", 16},
    {"end_hour", 2},
    {"timezone", "Asia/Tokyo"},
    {"show_todos", false},
    {"week_starts_sunday", true},
    {"use_24hr_clock", true},
    {"show_sync_success_message", true},
    {"full_width_events", true},
    {"daily_note_pages", 3},
    {"sync_folder", "/home/u/Planner"},
    {"pdf_filename", "Year"}};

class SettingsFormTest : public DesktopConfigTest {};

TEST_F(SettingsFormTest, FirstStartShowsTheDefaults) {
    const auto config = open();
    const SettingsForm form = desktop::settings_form_from_store(*config, "Europe/Berlin", 2026);
    // Fields not assigned below keep the initial values of SettingsForm, so the comparison of
    // whole forms also checks that every box starts at its default.
    SettingsForm expected;
    expected.year = "2026";
    expected.start_hour = "8am";
    expected.end_hour = "6pm";
    expected.timezone = "Europe/Berlin";
    expected.daily_note_pages = "0";
    expected.sync_folder = default_sync_folder().string();
    expected.pdf_filename = "2026 Daily Planner";
    EXPECT_EQ(form, expected);
    // Reading the settings for display must not create the file; a first start that saves nothing
    // leaves no trace.
    EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(SettingsFormTest, StoredHoursAsThePickersShowThem) {
    struct Case {
        std::string stored;
        std::string start;
        std::string end;
    };
    // Each row gives stored members and the two texts expected from them. In the second row the
    // end of 24 is first lowered to 23, which a start of 8 does not offer, so it becomes 6pm; in
    // the third the same 23 is kept as 11pm. A wrong type, a null, a negative hour or a start of
    // 31 gives the default.
    const Case cases[] = {
        // An end the options do not hold is reset; the file keeps it until the next save.
        {R"("start_hour": 8, "end_hour": 22)", "8am", "6pm"},
        {R"("start_hour": 8, "end_hour": 24)", "8am", "6pm"},
        // 24 or more is shown as 23, which start 13 offers.
        {R"("start_hour": 13, "end_hour": 30)", "1pm", "11pm"},
        {R"("start_hour": 16, "end_hour": 2)", "4pm", "2am"},
        {R"("start_hour": 16, "end_hour": 2, "use_24hr_clock": true)", "16:00", "02:00"},
        {R"("start_hour": "x", "end_hour": null)", "8am", "6pm"},
        {R"("start_hour": 31, "end_hour": -4)", "8am", "6pm"},
        // Too large for an hour, also after a cut to 32 bits (13).
        {R"("start_hour": 4294967309, "end_hour": 9223372036854775807)", "8am", "6pm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string json = "{" + c.stored + "}";
        store_file(json);
        const auto config = open();
        const SettingsForm form = desktop::settings_form_from_store(*config, "UTC", 2026);
        EXPECT_EQ(form.start_hour, c.start);
        EXPECT_EQ(form.end_hour, c.end);
        // Compared as raw text, so even a rewrite that changed only spacing would fail: a replaced
        // hour is shown but not written back.
        EXPECT_EQ(read_file(config_file()), json);
    }
}

TEST_F(SettingsFormTest, StoredValuesShownAsTexts) {
    store_file(R"({"default_year": 2031, "timezone": "Asia/Tokyo", "daily_note_pages": 2,
                   "pdf_filename": "Mine", "show_todos": false, "week_starts_sunday": true,
                   "full_width_events": true, "show_sync_success_message": true,
                   "auto_sync_on_connect": false, "sync_folder": "/data/out"})");
    const auto config = open();
    const SettingsForm form = desktop::settings_form_from_store(*config, "UTC", 2026);
    EXPECT_EQ(form.year, "2031");
    EXPECT_EQ(form.timezone, "Asia/Tokyo");
    EXPECT_EQ(form.daily_note_pages, "2");
    EXPECT_EQ(form.pdf_filename, "Mine");
    EXPECT_EQ(form.sync_folder, "/data/out");
    EXPECT_FALSE(form.show_todos);
    EXPECT_TRUE(form.week_starts_sunday);
    EXPECT_TRUE(form.full_width_events);
    EXPECT_TRUE(form.show_sync_success_message);
    EXPECT_FALSE(form.auto_sync_on_connect);
}

TEST_F(SettingsFormTest, EmptyStoredZoneShowsTheDetectedOne) {
    store_file(R"({"timezone": ""})");
    const auto config = open();
    EXPECT_EQ(desktop::settings_form_from_store(*config, "Europe/Paris", 2026).timezone,
              "Europe/Paris");
}

TEST_F(SettingsFormTest, AllTwelveKeysInTheirOrder) {
    // Comparing the lists checks the order of the keys as well as their values.
    EXPECT_EQ(desktop::settings_to_store(filled_form()), FILLED_KEYS);

    const auto config = open();
    EXPECT_TRUE(desktop::save_settings(*config, filled_form()));
    const ConfigValue file = saved();
    for (const auto& [key, value] : FILLED_KEYS)
        EXPECT_EQ(file.at(key), value) << key;
}

// An unreadable text stops the save at its key: the keys before it are in the file, the key
// itself and every later one are not (the file holds the defaults there, which differ from
// every value of the filled form).
TEST_F(SettingsFormTest, SaveStopsBeforeTheFirstUnreadableKey) {
    struct Case {
        void (*spoil)(SettingsForm&);
        // The number of leading FILLED_KEYS entries expected in the file, which is also the index
        // of the key that fails. daily_note_pages stands at index 9, so a bad page count leaves
        // keys 0 to 8 stored.
        std::size_t stored;
    };
    const Case cases[] = {
        {[](SettingsForm& f) { f.year = "20x7"; }, 0},
        {[](SettingsForm& f) { f.year = ""; }, 0},
        {[](SettingsForm& f) { f.start_hour = "noon"; }, 1},
        {[](SettingsForm& f) { f.end_hour = "late"; }, 2},
        {[](SettingsForm& f) { f.end_hour = "25:00"; }, 2},
        {[](SettingsForm& f) { f.daily_note_pages = "two"; }, 9},
        {[](SettingsForm& f) { f.daily_note_pages = "1.5"; }, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Without this, keys saved by the previous case would still be in the file and be taken
        // for keys saved by this one.
        std::filesystem::remove(config_file());
        SettingsForm form = filled_form();
        c.spoil(form);
        const auto config = open();
        EXPECT_FALSE(desktop::save_settings(*config, form));
        // When the very first key is unreadable there may be no file at all; an empty object then
        // lets the loop below run the same way.
        const ConfigValue file =
            std::filesystem::exists(config_file()) ? saved() : ConfigValue::object();
        for (std::size_t i = 0; i < FILLED_KEYS.size(); ++i) {
            const auto& [key, value] = FILLED_KEYS[i];
            if (i < c.stored) {
                EXPECT_EQ(file.value(key, ConfigValue()), value) << key;
            } else {
                // A missing key reads as null here, which also differs from the filled value, so
                // the check holds whether the key is absent or present with its default.
                EXPECT_NE(file.value(key, ConfigValue()), value) << key;
            }
        }
    }
}

// One ending at most is dropped, so "a.pdf.pdf" keeps its first one. A name that is nothing but
// the ending becomes empty, while "pdf" without the dot stays as it is.
TEST(PdfFilename, OnlyALowerCaseEndingIsDropped) {
    const std::pair<std::string_view, std::string_view> cases[] = {{"Planner.pdf", "Planner"},
                                                                   {"Planner.PDF", "Planner.PDF"},
                                                                   {"Planner.Pdf", "Planner.Pdf"},
                                                                   {"a.pdf.pdf", "a.pdf"},
                                                                   {".pdf", ""},
                                                                   {"Planner", "Planner"},
                                                                   {"pdf", "pdf"}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(desktop::pdf_filename_to_store(typed), stored) << typed;
}

}  // namespace
}  // namespace orvela::testing
