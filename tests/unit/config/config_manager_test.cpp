#include "core/config/config_manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "config_fixture.h"
#include "core/config/fallback_credential_store.h"
#include "core/utils/diagnostics.h"

namespace orvela::testing {
namespace {

const std::vector<std::string> DEFAULT_KEYS = {"calendars",
                                               "calendar_urls",
                                               "default_year",
                                               "start_hour",
                                               "end_hour",
                                               "timezone",
                                               "sync_enabled",
                                               "last_sync",
                                               "remarkable_ip",
                                               "sync_folder",
                                               "preserve_notes",
                                               "pdf_filename",
                                               "auto_sync_on_connect",
                                               "week_starts_sunday",
                                               "use_24hr_clock",
                                               "show_sync_success_message",
                                               "full_width_events",
                                               "window_geometry",
                                               "dark_mode"};

std::vector<std::string> keys_of(const ConfigValue& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

std::vector<std::string> with(std::vector<std::string> keys, std::vector<std::string> more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

std::string nested_lists(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// Collects the diagnostic lines said while it lives.
class CapturedDiagnostics {
  public:
    std::vector<std::string> lines;

  private:
    ScopedDiagnosticSink _sink{[this](std::string_view line) { lines.emplace_back(line); }};
};

TEST_F(ConfigTest, SavedFileMatchesTheGoldenFileByteForByte) {
    const std::string input =
        read_file(std::filesystem::path(ORVELA_TEST_DATA_DIR) / "config" / "input.json");
    write_file(config_file(), input);
    auto config = open();
    config->get_calendars();  // gives the second calendar its empty name
    config->update_last_sync();

    const std::string golden =
        read_file(std::filesystem::path(ORVELA_TEST_DATA_DIR) / "config" / "golden.json");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(saved(), golden);
    EXPECT_TRUE(std::all_of(golden.begin(), golden.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(ConfigTest, DefaultsWithoutAFileAndNothingWrittenUntilTheFirstSet) {
    auto config = open();
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".orvela"));
    EXPECT_EQ(config->config_dir(), home.path() / ".orvela");
    EXPECT_FALSE(std::filesystem::exists(config_file()));

    EXPECT_EQ(config->get("start_hour"), ConfigValue(8));
    EXPECT_EQ(config->get("end_hour"), ConfigValue(18));
    EXPECT_EQ(config->get("timezone"), ConfigValue(nullptr));
    EXPECT_EQ(config->get("default_year"), ConfigValue(2026));
    EXPECT_EQ(config->get("pdf_filename"), ConfigValue("2026 Daily Planner"));
    EXPECT_EQ(config->get("sync_folder"),
              ConfigValue((home.path() / "Documents" / "Orvela").string()));
    EXPECT_EQ(config->get("show_todos", true), ConfigValue(true));
    EXPECT_EQ(config->get("show_todos"), std::nullopt);
    // A stored null is a value: the default is only for missing keys.
    EXPECT_EQ(config->get("timezone", "UTC"), ConfigValue(nullptr));
    EXPECT_FALSE(std::filesystem::exists(config_file()));

    config->set("end_hour", 20);
    const ConfigValue written = ConfigValue::parse(saved());
    EXPECT_EQ(keys_of(written), DEFAULT_KEYS);
    EXPECT_EQ(written["end_hour"], 20);
    EXPECT_EQ(written["window_geometry"], (ConfigValue{{"width", 900}, {"height", 825}}));
}

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // nothing: no file
    int start_hour;                   // what `get` gives after loading
    std::vector<std::string> saved_keys;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadRules : public ConfigTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRules, LoadsAndSavesBack) {
    const LoadCase& c = GetParam();
    if (c.file)
        write_file(config_file(), *c.file);
    auto config = open();
    EXPECT_EQ(config->get("start_hour"), ConfigValue(c.start_hour));
    EXPECT_EQ(config->get("end_hour"), ConfigValue(18));
    // A broken file stays as it was until the next save.
    if (c.file) {
        EXPECT_EQ(saved(), *c.file);
    }

    config->save_config();
    const ConfigValue written = ConfigValue::parse(saved());
    EXPECT_EQ(keys_of(written), c.saved_keys);
    EXPECT_EQ(written["start_hour"], c.start_hour);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRules,
    ::testing::Values(LoadCase{"Missing", std::nullopt, 8, DEFAULT_KEYS},
                      LoadCase{"Empty", "", 8, DEFAULT_KEYS},
                      LoadCase{"InvalidJson", R"({"start_hour": 7,)", 8, DEFAULT_KEYS},
                      LoadCase{"TrailingGarbage", R"({"start_hour": 7} x)", 8, DEFAULT_KEYS},
                      LoadCase{"TopLevelList", R"([{"start_hour": 7}])", 8, DEFAULT_KEYS},
                      LoadCase{"TopLevelNumber", "7", 8, DEFAULT_KEYS},
                      LoadCase{"TopLevelNull", "null", 8, DEFAULT_KEYS},
                      LoadCase{"Partial", R"({"start_hour": 7})", 7, DEFAULT_KEYS},
                      LoadCase{"UnknownKeysKeptInFileOrder",
                               R"({"zeta": 1, "start_hour": 7, "alpha": {"x": []}})", 7,
                               with(DEFAULT_KEYS, {"zeta", "alpha"})},
                      LoadCase{"ByteOrderMark", "\xEF\xBB\xBF{\"start_hour\": 7}", 7,
                               DEFAULT_KEYS}),
    [](const auto& test) { return test.param.name; });

TEST_F(ConfigTest, UnreadableFileGivesDefaultsAndTheSaveErrorReachesTheCaller) {
    std::filesystem::create_directories(config_file());  // a folder where the file should be
    auto config = open();
    EXPECT_EQ(config->get("start_hour"), ConfigValue(8));
    EXPECT_THROW(config->set("start_hour", 9), std::runtime_error);
}

TEST_F(ConfigTest, StoredValuesReplaceDefaultsWhole) {
    write_file(config_file(), R"({"window_geometry": {"width": 1200}, "dark_mode": null})");
    auto config = open();
    EXPECT_EQ(config->get("window_geometry"), (ConfigValue{{"width", 1200}}));
    EXPECT_EQ(config->get("dark_mode", false), ConfigValue(nullptr));
}

TEST_F(ConfigTest, NonAsciiTextRoundTripsThroughAsciiEscapes) {
    const std::vector<std::string> names = {"Ünïcödé", "日本語カレンダー", "emoji 😀🎉",
                                            "tab\tquote\"back\\slash"};
    ConfigValue calendars = ConfigValue::array();
    for (const std::string& name : names) {
        calendars.push_back(
            {{"url", "https://example.org/" + name}, {"color", "#4A4A4A"}, {"name", name}});
    }
    open()->set("calendars", calendars);

    const std::string text = saved();
    EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(text.find(R"(\u65e5\u672c\u8a9e)"), std::string::npos);
    EXPECT_NE(text.find(R"(\ud83d\ude00\ud83c\udf89)"), std::string::npos);

    const std::vector<CalendarEntry> loaded = open()->get_calendars();
    ASSERT_EQ(loaded.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(loaded[i].name, names[i]);
        EXPECT_EQ(loaded[i].url, "https://example.org/" + names[i]);
    }
}

TEST_F(ConfigTest, TextThatIsNotUtf8OrNumbersJsonCannotHoldStillGiveAReadableFile) {
    auto config = open();
    config->set("bad_text", std::string("ab\xff\xfe"));
    config->set("not_a_number", std::numeric_limits<double>::quiet_NaN());
    const ConfigValue reread = ConfigValue::parse(saved());
    EXPECT_EQ(reread["bad_text"], "ab\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(reread["not_a_number"].is_null());
    EXPECT_EQ(open()->get("start_hour"), ConfigValue(8));
}

TEST_F(ConfigTest, OlderAddressListIsTakenOverOnce) {
    write_file(config_file(),
               R"({"calendars": [], "calendar_urls": ["https://a.example/x.ics", "/tmp/b.ics"]})");
    auto config = open();
    EXPECT_EQ(config->get_calendar_urls(),
              (std::vector<std::string>{"https://a.example/x.ics", "/tmp/b.ics"}));

    const std::vector<CalendarEntry> expected = {{"https://a.example/x.ics", "#4A4A4A", ""},
                                                 {"/tmp/b.ics", "#4A4A4A", ""}};
    EXPECT_EQ(config->get_calendars(), expected);
    const ConfigValue written = ConfigValue::parse(saved());
    EXPECT_EQ(written["calendars"],
              ConfigValue::parse(R"([{"url": "https://a.example/x.ics", "color": "#4A4A4A",
                                     "name": ""},
                                    {"url": "/tmp/b.ics", "color": "#4A4A4A", "name": ""}])"));
    EXPECT_EQ(written["calendar_urls"],
              ConfigValue::parse(R"(["https://a.example/x.ics", "/tmp/b.ics"])"));

    // Once `calendars` holds entries, the older list is not read again.
    config->set("calendar_urls", ConfigValue::parse(R"(["https://c.example/new.ics"])"));
    EXPECT_EQ(config->get_calendars(), expected);
    EXPECT_EQ(config->get_calendar_urls(),
              (std::vector<std::string>{"https://a.example/x.ics", "/tmp/b.ics"}));
}

TEST_F(ConfigTest, CalendarsWithoutNameGetAnEmptyOneAtTheNextSave) {
    write_file(config_file(),
               R"({"calendars": [{"url": "u1", "color": "#F44336"}, 5,
                                 {"url": "u2", "color": "#4CAF50", "name": "Work"}]})");
    auto config = open();
    EXPECT_EQ(config->get_calendars(),
              (std::vector<CalendarEntry>{{"u1", "#F44336", ""}, {"u2", "#4CAF50", "Work"}}));
    EXPECT_EQ(saved().find(R"("name": "")"), std::string::npos);  // not saved by itself
    config->save_config();
    EXPECT_EQ(ConfigValue::parse(saved())["calendars"][0],
              ConfigValue::parse(R"({"url": "u1", "color": "#F44336", "name": ""})"));
}

TEST_F(ConfigTest, NoCalendarsAndNoOlderListGiveEmptyLists) {
    auto config = open();
    EXPECT_TRUE(config->get_calendars().empty());
    EXPECT_TRUE(config->get_calendar_urls().empty());
    EXPECT_FALSE(std::filesystem::exists(config_file()));
}

struct FileNameCase {
    const char* name;
    ConfigValue pdf_filename;
    ConfigValue sync_folder;
    std::string expected_name;
    std::string expected_path;  // "HOME/..." is the temporary home
};

void PrintTo(const FileNameCase& c, std::ostream* out) {
    *out << c.name;
}

class FileNameRules : public ConfigTest, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(FileNameRules, NameAndPath) {
    const FileNameCase& c = GetParam();
    auto config = open();
    if (!c.pdf_filename.is_discarded())
        config->set("pdf_filename", c.pdf_filename);
    if (!c.sync_folder.is_discarded())
        config->set("sync_folder", c.sync_folder);
    std::string expected_path = c.expected_path;
    if (expected_path.starts_with("HOME/")) {
        expected_path = (home.path() / expected_path.substr(5)).string();
    }
    // The year is not part of the name or the path.
    for (int year : {2026, 1999}) {
        EXPECT_EQ(config->get_pdf_filename(year), c.expected_name);
        EXPECT_EQ(config->get_pdf_path(year), std::filesystem::path(expected_path));
    }
}

const ConfigValue UNSET = ConfigValue::value_t::discarded;

INSTANTIATE_TEST_SUITE_P(
    Settings, FileNameRules,
    ::testing::Values(
        FileNameCase{"Defaults", UNSET, UNSET, "2026 Daily Planner.pdf",
                     "HOME/Documents/Orvela/2026 Daily Planner.pdf"},
        FileNameCase{"ExtensionAdded", "Planner", "/srv/p", "Planner.pdf", "/srv/p/Planner.pdf"},
        FileNameCase{"ExtensionKept", "Planner.pdf", "/srv/p", "Planner.pdf", "/srv/p/Planner.pdf"},
        FileNameCase{"UpperCaseExtensionIsNotOne", "Planner.PDF", "/srv/p", "Planner.PDF.pdf",
                     "/srv/p/Planner.PDF.pdf"},
        FileNameCase{"EmptyFolderGivesARelativePath", "Planner", "", "Planner.pdf", "Planner.pdf"},
        FileNameCase{"TrailingSlashFolder", "Planner", "/srv/p/", "Planner.pdf",
                     "/srv/p/Planner.pdf"},
        FileNameCase{"NonTextValuesReadAsDefaults", 2026, nullptr, "2026 Daily Planner.pdf",
                     "HOME/Documents/Orvela/2026 Daily Planner.pdf"}),
    [](const auto& test) { return test.param.name; });

TEST_F(ConfigTest, AnotherFileMakesItsFolderTheConfigurationFolder) {
    const std::filesystem::path file = home.path() / "elsewhere" / "a" / "b" / "settings.json";
    auto config = open(file);
    EXPECT_EQ(config->config_dir(), file.parent_path());
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
    config->set("start_hour", 6);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".orvela"));
    EXPECT_EQ(open(file)->get("start_hour"), ConfigValue(6));
}

TEST_F(ConfigTest, AFileNameWithoutFolderUsesTheWorkingFolder) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    {
        auto config = open(std::filesystem::path("settings.json"));
        EXPECT_EQ(config->config_dir(), std::filesystem::path("."));
        config->set("start_hour", 6);
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "settings.json"));
}

TEST_F(ConfigTest, LastSyncIsLocalTimeWithMicrosecondsUnlessZero) {
    auto config = open();
    config->update_last_sync();
    EXPECT_EQ(config->get("last_sync"), ConfigValue("2026-03-05T10:20:30.123456"));
    EXPECT_NE(saved().find(R"("last_sync": "2026-03-05T10:20:30.123456")"), std::string::npos);

    clock->set(std::chrono::sys_days{std::chrono::year{2026} / 7 / 1} + std::chrono::hours{22});
    config->update_last_sync();  // summer time, and the local date is the next day
    EXPECT_EQ(config->get("last_sync"), ConfigValue("2026-07-02T00:00:00"));
    clock->advance(std::chrono::microseconds{7});
    config->update_last_sync();
    EXPECT_EQ(config->get("last_sync"), ConfigValue("2026-07-02T00:00:00.000007"));
}

TEST_F(ConfigTest, CurrentYearComesFromTheClock) {
    clock->set(std::chrono::sys_days{std::chrono::year{2030} / 12 / 31} + std::chrono::hours{23} +
               std::chrono::minutes{30});  // already 2031 in Berlin
    auto config = open();
    EXPECT_EQ(config->get("default_year"), ConfigValue(2031));
    EXPECT_EQ(config->get_pdf_filename(2031), "2031 Daily Planner.pdf");
}

TEST_F(ConfigTest, ConcurrentSetsLeaveAValidFileWithEveryChange) {
    auto config = open();
    constexpr int THREADS = 8;
    constexpr int SETS = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&config, t] {
            for (int i = 0; i < SETS; ++i) {
                config->set("key_" + std::to_string(t) + "_" + std::to_string(i), t * 1000 + i);
                if (i % 5 == 0)
                    config->update_last_sync();
                static_cast<void>(config->get("start_hour"));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const ConfigValue written = ConfigValue::parse(saved());
    ASSERT_TRUE(written.is_object());
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < SETS; ++i) {
            EXPECT_EQ(written["key_" + std::to_string(t) + "_" + std::to_string(i)], t * 1000 + i);
        }
    }
    EXPECT_EQ(written.size(), DEFAULT_KEYS.size() + THREADS * SETS);
    // No temporary file is left beside the settings and their lock file.
    EXPECT_EQ(names_in(config->config_dir()),
              (std::set<std::string>{"config.json", "config.json.lock"}));
}

TEST_F(ConfigTest, TwoStoresOnOneFileKeepEachOthersChanges) {
    write_file(config_file(), R"({"start_hour": 7, "calendar_urls": ["u0"]})");
    auto window = open();
    auto scheduled_sync = open();

    window->set("calendars", ConfigValue::parse(R"([{"url": "u1", "color": "#F44336"}])"));
    scheduled_sync->set("device_doc_uuid", "6f1c0c9e-uuid");
    scheduled_sync->update_last_sync();
    window->set("end_hour", 20);
    EXPECT_EQ(window->get_calendars(), (std::vector<CalendarEntry>{{"u1", "#F44336", ""}}));
    window->save_config();  // gives the calendar its empty name
    scheduled_sync->set("start_hour", 6);

    const ConfigValue written = ConfigValue::parse(saved());
    EXPECT_EQ(written["calendars"],
              ConfigValue::parse(R"([{"url": "u1", "color": "#F44336", "name": ""}])"));
    EXPECT_EQ(written["device_doc_uuid"], "6f1c0c9e-uuid");
    EXPECT_EQ(written["last_sync"], "2026-03-05T10:20:30.123456");
    EXPECT_EQ(written["end_hour"], 20);
    EXPECT_EQ(written["start_hour"], 6);
    EXPECT_EQ(written["calendar_urls"], ConfigValue::parse(R"(["u0"])"));
    EXPECT_EQ(keys_of(written), with(DEFAULT_KEYS, {"device_doc_uuid"}));
    // Each store holds what it wrote, others' saves included.
    EXPECT_EQ(window->get("device_doc_uuid"), ConfigValue("6f1c0c9e-uuid"));
    EXPECT_EQ(scheduled_sync->get("end_hour"), ConfigValue(20));

    // A key another process changed after this store last saved is not put back.
    window->set("start_hour", 5);
    scheduled_sync->set("timezone", "UTC");
    EXPECT_EQ(ConfigValue::parse(saved())["start_hour"], 5);
}

struct BrokenFileCase {
    const char* name;
    std::string content;
};

void PrintTo(const BrokenFileCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenFiles : public ConfigTest, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenFiles, AreKeptBesideBeforeTheFirstSave) {
    const BrokenFileCase& c = GetParam();
    write_file(config_file(), c.content);
    CapturedDiagnostics said;
    auto config = open();
    EXPECT_EQ(config->get("start_hour"), ConfigValue(8));
    EXPECT_EQ(read_file(config_file()), c.content);  // loading alone changes nothing
    EXPECT_TRUE(said.lines.empty());

    config->set("end_hour", 20);
    const std::string kept = "config.json.broken-20260305-102030";
    EXPECT_EQ(names_in(config->config_dir()),
              (std::set<std::string>{"config.json", "config.json.lock", kept}));
    EXPECT_EQ(read_file(config->config_dir() / kept), c.content);
    ASSERT_EQ(said.lines.size(), 1u);
    EXPECT_NE(said.lines[0].find((config->config_dir() / kept).string()), std::string::npos)
        << said.lines[0];
    const ConfigValue written = ConfigValue::parse(saved());
    EXPECT_EQ(written["end_hour"], 20);
    EXPECT_EQ(written["start_hour"], 8);

    // A second broken file in the same second does not replace the first one kept.
    write_file(config_file(), c.content);
    open()->set("end_hour", 21);
    EXPECT_EQ(read_file(config->config_dir() / (kept + "-2")), c.content);
    EXPECT_EQ(read_file(config->config_dir() / kept), c.content);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFiles,
    ::testing::Values(
        BrokenFileCase{"TrailingComma",
                       R"({"calendars": [{"url": "https://a.example/x.ics"}], "start_hour": 7,})"},
        BrokenFileCase{"TopLevelList", R"([{"start_hour": 7}])"},
        BrokenFileCase{"NestedDeeperThanTheLimit", "{\"x\": " + nested_lists(65) + "}"},
        BrokenFileCase{"NestedHundredThousandLevels", "{\"x\": " + nested_lists(100000) + "}"}),
    [](const auto& test) { return test.param.name; });

// A file that exists but cannot be opened now may hold good settings: the save is refused
// with a clear error, and the file is neither moved aside nor replaced.
TEST_F(ConfigTest, FileThatCannotBeOpenedIsNeitherMovedAsideNorReplaced) {
    const std::string content = R"({"start_hour": 7, "device_doc_uuid": "keep-me"})";
    write_file(config_file(), content);
    // Root reads any file, so the store runs as an ordinary user in a child process; the
    // folder stays writable for it, so only the file itself is out of reach.
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(config_file().parent_path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(config_file().c_str(), 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            open()->set("end_hour", 20);
            ::_exit(1);  // saved over a file it could not read
        } catch (const std::runtime_error& error) {
            ::_exit(std::string(error.what()).find("nothing was saved") != std::string::npos ? 0
                                                                                             : 2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(config_file().c_str(), 0600);
    ::chmod(config_file().parent_path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved anyway, 2: another error, 3: no user to be";
    EXPECT_EQ(saved(), content);
    std::set<std::string> names = names_in(config_file().parent_path());
    names.erase("config.json.lock");
    EXPECT_EQ(names, std::set<std::string>{"config.json"});
}

TEST_F(ConfigTest, ValuesNestedUpToTheLimitLoadAsUsual) {
    write_file(config_file(), "{\"x\": " + nested_lists(63) + ", \"start_hour\": 7}");
    auto config = open();
    EXPECT_EQ(config->get("start_hour"), ConfigValue(7));
    config->set("end_hour", 20);
    EXPECT_EQ(names_in(config->config_dir()),
              (std::set<std::string>{"config.json", "config.json.lock"}));
    EXPECT_EQ(ConfigValue::parse(saved())["x"].dump(), nested_lists(63));
}

TEST_F(ConfigTest, SettingsAreForTheOwnerOnlyAndLinksAreWrittenThrough) {
    auto config = open();
    config->set("calendars", ConfigValue::parse(R"([{"url": "https://u:token@a.example/x"}])"));
    EXPECT_EQ(mode_of(config_file()), 0600u);
    EXPECT_EQ(mode_of(config->config_dir()), 0700u);

    std::filesystem::permissions(config_file(), std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write |
                                                    std::filesystem::perms::group_read);
    config->set("start_hour", 6);
    EXPECT_EQ(mode_of(config_file()), 0640u);

    // The settings kept elsewhere (a dotfiles folder) and linked: the link stays.
    const auto real = home.path() / "dotfiles" / "orvela.json";
    std::filesystem::create_directories(real.parent_path());
    write_file(real, R"({"start_hour": 5})");
    const auto link = home.path() / "linked" / "config.json";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(real, link);
    open(link)->set("end_hour", 19);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const ConfigValue written = ConfigValue::parse(read_file(real));
    EXPECT_EQ(written["start_hour"], 5);
    EXPECT_EQ(written["end_hour"], 19);
}

TEST_F(ConfigTest, StoredPlannerNamesThatAreNotFileNamesAreAnError) {
    auto config = open();
    config->set("sync_folder", (home.path() / "planners").string());
    for (const char* name : {"../x", "/etc/x", "sub/dir/x", "back\\slash", "", ".."}) {
        SCOPED_TRACE(name);
        config->set("pdf_filename", name);
        EXPECT_THROW(config->get_pdf_path(2026), std::runtime_error);
        EXPECT_THROW(config->get_pdf_filename(2026), std::runtime_error);
    }
    config->set("pdf_filename", "..Planner. 2026");
    EXPECT_EQ(config->get_pdf_path(2026), home.path() / "planners" / "..Planner. 2026.pdf");
}

TEST_F(ConfigTest, PlainPasswordInTheFileMovesToTheCredentialStore) {
    write_file(config_file(), R"({"start_hour": 7, "ssh_password": "hunter2", "zeta": 1})");
    auto config = open();
    EXPECT_EQ(credentials->read("ssh_password"), "hunter2");
    EXPECT_EQ(config->get("ssh_password"), ConfigValue("hunter2"));

    const std::string text = saved();
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("ssh_password"), std::string::npos);
    EXPECT_EQ(keys_of(ConfigValue::parse(text)), with(DEFAULT_KEYS, {"zeta"}));
    EXPECT_EQ(open()->get("ssh_password"), ConfigValue("hunter2"));
}

TEST_F(ConfigTest, PasswordIsSetAndForgottenThroughTheCredentialStoreOnly) {
    auto config = open();
    EXPECT_EQ(config->get("ssh_password"), std::nullopt);
    EXPECT_EQ(config->get("ssh_password", ""), ConfigValue(""));

    config->set("ssh_password", "s3cret pass");
    EXPECT_EQ(config->get("ssh_password"), ConfigValue("s3cret pass"));
    EXPECT_EQ(credentials->read("ssh_password"), "s3cret pass");
    config->set("start_hour", 9);
    config->save_config();
    EXPECT_EQ(saved().find("s3cret"), std::string::npos);
    EXPECT_EQ(saved().find("ssh_password"), std::string::npos);

    config->set("ssh_password", "");  // an empty text means no password
    EXPECT_EQ(config->get("ssh_password"), std::nullopt);
    config->set("ssh_password", "again");
    config->set("ssh_password", nullptr);
    EXPECT_EQ(credentials->read("ssh_password"), std::nullopt);
}

TEST_F(ConfigTest, PasswordInTheFileStaysThereUntilACredentialStoreCanTakeIt) {
    const std::string file = R"({"start_hour": 7, "ssh_password": "hunter2"})";
    write_file(config_file(), file);
    {
        CapturedDiagnostics said;
        auto memory_only =
            std::make_shared<FallbackCredentialStore>(nullptr, [](std::string_view) {});
        ConfigManager config(std::nullopt, memory_only, clock);
        EXPECT_EQ(config.get("ssh_password"), ConfigValue("hunter2"));
        EXPECT_EQ(saved(), file);
        ASSERT_EQ(said.lines.size(), 1u);
        EXPECT_NE(said.lines[0].find("in the clear"), std::string::npos) << said.lines[0];

        config.set("end_hour", 20);  // other saves keep it too
        EXPECT_EQ(ConfigValue::parse(saved())["ssh_password"], "hunter2");
        EXPECT_EQ(config.get("ssh_password"), ConfigValue("hunter2"));
    }

    // The next run with a working store moves it.
    auto config = open();
    EXPECT_EQ(credentials->read("ssh_password"), "hunter2");
    EXPECT_EQ(config->get("ssh_password"), ConfigValue("hunter2"));
    EXPECT_EQ(saved().find("hunter2"), std::string::npos);
    EXPECT_EQ(ConfigValue::parse(saved())["end_hour"], 20);
}

TEST_F(ConfigTest, ForgettingThePasswordAlsoRemovesOneLeftInTheFile) {
    write_file(config_file(), R"({"ssh_password": "hunter2"})");
    auto memory_only = std::make_shared<FallbackCredentialStore>(nullptr, [](std::string_view) {});
    CapturedDiagnostics said;
    ConfigManager config(std::nullopt, memory_only, clock);
    config.set("ssh_password", "");
    EXPECT_EQ(config.get("ssh_password"), std::nullopt);
    EXPECT_EQ(saved().find("hunter2"), std::string::npos);
}

TEST_F(ConfigTest, EmptyPasswordMemberLeavesTheFileWithoutStoringAnything) {
    write_file(config_file(), R"({"ssh_password": ""})");
    auto config = open();
    EXPECT_EQ(config->get("ssh_password"), std::nullopt);
    EXPECT_EQ(saved().find("ssh_password"), std::string::npos);
}

}  // namespace
}  // namespace orvela::testing
