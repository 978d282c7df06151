// `orvela-cli config` and the settings file as real processes use it: two at once, and files
// that are not what they should be.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_runner.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::read_file;
using testing::run_cli;
using testing::TempHome;
using testing::write_file;

// Only the test with two shell loops needs this path, since it builds a command line for
// std::system; the other tests start the program through run_cli.
const std::string CLI = std::string(ORVELA_BINARY_DIR) + "/src/cli/orvela-cli";

// Each set has to read the file, change one key and write the whole file back. If two processes
// did that without taking turns, the later write would drop the other's key, so all 50 new keys
// and the two earlier ones must be there at the end.
TEST(CliConfig, TwoProcessesSettingDifferentKeysAtOnceLoseNothing) {
    TempHome home;
    const auto file = home.path() / "settings.json";
    write_file(file, R"({"device_doc_uuid": "kept-uuid", "calendars": [{"url": "u1"}]})");
    constexpr int SETS = 25;
    // Two shell loops run side by side, each setting keys of its own.
    const auto loop = [&](const std::string& prefix) {
        // A failing set ends its loop with status 1, so an error cannot hide behind later
        // successes; the index serves as both key suffix and value, as in a_7 = 7.
        return "for i in $(seq 1 " + std::to_string(SETS) + "); do " + CLI +
               " config set --config " + file.string() + " " + prefix +
               "$i $i >/dev/null 2>&1 || exit 1; done";
    };
    // Waiting for each process id returns that loop's own exit status, while a bare wait would
    // return 0 even after a failure.
    const std::string command =
        "(" + loop("a_") + ") & a=$!; (" + loop("b_") + ") & b=$!; wait $a && wait $b";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto written = nlohmann::ordered_json::parse(read_file(file));
    for (const char* prefix : {"a_", "b_"}) {
        // A missing key reads as the default 0, which never equals i because the count starts at
        // 1.
        for (int i = 1; i <= SETS; ++i)
            EXPECT_EQ(written.value(prefix + std::to_string(i), 0), i) << prefix << i;
    }
    EXPECT_EQ(written["device_doc_uuid"], "kept-uuid");
    EXPECT_EQ(written["calendars"][0]["url"], "u1");
}

TEST(CliConfig, ATypoInTheSettingsIsKeptAsideWithOneLineBeforeASet) {
    TempHome home;
    const auto file = home.path() / ".orvela" / "config.json";
    // The comma before the closing brace is what makes this text invalid JSON; the rest is well
    // formed.
    const std::string typo =
        R"({"calendars": [{"url": "https://a.example/x.ics", "color": "#112233"}],)"
        R"( "start_hour": 6, "device_doc_uuid": "d0c-uuid",})";
    write_file(file, typo);
    const auto result = run_cli({"config", "set", "end_hour", "19"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("config.json.broken-"), std::string::npos) << result.err;
    // Exactly one copy may be set aside, and it must match the broken text byte for byte so that
    // the user can still repair it by hand.
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("config.json.broken-")) {
            ++kept;
            EXPECT_EQ(read_file(entry.path()), typo);
        }
    }
    EXPECT_EQ(kept, 1);
    // The set still goes through after the broken file has been moved aside, so config.json is
    // valid JSON again and holds the new value.
    EXPECT_EQ(nlohmann::ordered_json::parse(read_file(file))["end_hour"], 19);
}

// Nesting is limited to 64 levels both for a day map read from a file and for a value given on the
// command line. Either one must end in a normal exit code 2, not in a crash from recursion that
// runs too deep.
TEST(CliConfig, ValuesAndDayMapsNestedTooDeeplyAreRefusedWithOneLine) {
    TempHome home;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    write_file(home.path() / "deep.json", "{\"2026-01-01\": [{\"x\": " + deep + "}]}");
    const auto output = home.path() / "planner.pdf";
    const auto generate =
        run_cli({"generate", "--year", "2026", "--day-map", (home.path() / "deep.json").string(),
                 "--output", output.string()});
    EXPECT_EQ(generate.exit_code, 2) << generate.err;
    EXPECT_NE(generate.err.find("64 levels"), std::string::npos) << generate.err;
    EXPECT_EQ(std::count(generate.err.begin(), generate.err.end(), '\n'), 1) << generate.err;
    EXPECT_FALSE(std::filesystem::exists(output));

    // The whole text must fit in one command-line argument.
    const std::string value = std::string(60000, '[') + std::string(60000, ']');
    // The brackets add up to 120000 bytes, below the 131072 that Linux allows for one argument;
    // the 200000 of the day map above would not fit.
    const auto set = run_cli({"config", "set", "y", value});
    EXPECT_EQ(set.exit_code, 2) << set.err;
    EXPECT_NE(set.err.find("64 levels"), std::string::npos) << set.err;
    // The refusal comes before anything is stored, so not even a new settings file appears.
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".orvela" / "config.json"));
}

TEST(CliConfig, APipeOrDeviceGivenAsSettingsOrOutputIsNeverReplaced) {
    TempHome home;
    const auto fifo = home.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing holds the other end of the pipe, so a plain open for reading would wait forever; the
    // program has to look at the file type first.
    const auto set = run_cli({"config", "set", "--config", fifo.string(), "start_hour", "7"});
    EXPECT_EQ(set.exit_code, 1) << set.err;
    EXPECT_NE(set.err.find("not a regular file"), std::string::npos) << set.err;

    const auto generate = run_cli({"generate", "--year", "2026", "--output", fifo.string()});
    EXPECT_EQ(generate.exit_code, 1) << generate.err;
    EXPECT_NE(generate.err.find("not a regular file"), std::string::npos) << generate.err;

    // lstat looks at the path itself, so a link put in the pipe's place would not pass for the
    // pipe.
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // A leftover temporary or set-aside copy would carry the pipe's name followed by a dot.
    for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("fifo.")) << entry.path();
    }
}

TEST(CliConfig, APlannerNameWithFoldersIsRefusedWhenSetAndWhenFoundStored) {
    TempHome home;
    // The inner quotes belong to the argument, which makes the value a JSON string.
    const auto set = run_cli({"config", "set", "pdf_filename", R"("../escaped")"});
    EXPECT_EQ(set.exit_code, 2) << set.err;
    EXPECT_NE(set.err.find("folder separator"), std::string::npos) << set.err;

    // Writing the file directly gets past the check in config set, so generate has to check the
    // stored name again. Joined to the planners folder, the name would lead to escaped.pdf in the
    // home folder, one level above.
    write_file(home.path() / ".orvela" / "config.json",
               R"({"pdf_filename": "../escaped", "sync_folder": ")" +
                   (home.path() / "planners").string() + R"("})");
    const auto generate = run_cli({"generate", "--year", "2026"});
    EXPECT_EQ(generate.exit_code, 2) << generate.err;
    EXPECT_NE(generate.err.find("pdf_filename"), std::string::npos) << generate.err;
    EXPECT_FALSE(std::filesystem::exists(home.path() / "escaped.pdf"));
    // The name is refused before the output folder is created.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "planners"));
}

}  // namespace
}  // namespace orvela
