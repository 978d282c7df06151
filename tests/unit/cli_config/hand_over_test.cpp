#include "cli/hand_over.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace orvela::cli {
namespace {

bool serves(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "orvela-cli");
    return quick_program_serves(static_cast<int>(arguments.size()), arguments.data());
}

TEST(HandOver, TheQuickProgramServesOnlyPlannersFromDayMaps) {
    struct Case {
        std::vector<const char*> arguments;
        bool quick;
    };
    const std::vector<Case> cases = {
        {{"generate", "--day-map", "d.json"}, true},
        {{"generate", "--day-map=d.json", "--year", "2028", "-o", "p.pdf"}, true},
        {{"generate", "--output", "p.pdf", "--day-map", "d.json", "--week-starts-sunday"}, true},
        // Calendars, help, other subcommands and nothing at all go to the full program.
        {{"generate"}, false},
        {{"generate", "--day-map", "d.json", "--calendar", "file:///c.ics"}, false},
        {{"generate", "--calendar=file:///c.ics", "--day-map", "d.json"}, false},
        {{"generate", "--day-map", "d.json", "--help"}, false},
        {{"generate", "-h", "--day-map", "d.json"}, false},
        {{"events", "--day-map", "d.json"}, false},
        {{"--help"}, false},
        {{}, false},
        // Look-alike options are not the day map; words after "--" are not options.
        {{"generate", "--day-maps", "d.json"}, false},
        {{"generate", "--", "--day-map"}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* argument : c.arguments)
            line += std::string(argument) + " ";
        EXPECT_EQ(serves(c.arguments), c.quick) << line;
    }
}

void make_program(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(HandOver, FindsTheFullProgramBesideItselfElseWhereItIsInstalled) {
    const testing::TempDir dir;
    const std::filesystem::path bin = dir.path() / "usr" / "bin" / "orvela-cli";
    const std::filesystem::path installed = "../lib/orvela/orvela-cli-full";
    EXPECT_FALSE(full_program_path(bin, installed));

    const std::filesystem::path in_lib = dir.path() / "usr" / "lib" / "orvela" / "orvela-cli-full";
    make_program(in_lib);
    EXPECT_EQ(full_program_path(bin, installed), in_lib);

    const std::filesystem::path beside = dir.path() / "usr" / "bin" / "orvela-cli-full";
    make_program(beside);
    EXPECT_EQ(full_program_path(bin, installed), beside);

    // A file that cannot be run is not the program.
    std::filesystem::permissions(beside, std::filesystem::perms::owner_read);
    EXPECT_EQ(full_program_path(bin, installed), in_lib);
}

}  // namespace
}  // namespace orvela::cli
