#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Runs the probe with exactly `environment` ("A=1 B=2") and returns what it prints.
std::string run_probe(const std::string& environment) {
    const std::string command = "env -i " + environment + " " ALLOCATOR_TUNING_PROBE;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return "cannot run the probe";
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

TEST(AllocatorTuning, RestartsOnceWithTheSettingAndHidesItFromChildren) {
    // glibc rewrites the variable in place as it reads it, so only its start is compared.
    const std::string output = run_probe("PATH=/usr/bin:/bin");
    EXPECT_EQ(output.rfind("started=glibc.malloc.hugetlb=1", 0), 0u) << output;
    EXPECT_NE(output.find("\nnow=-\nmarker=-\n"), std::string::npos) << output;
}

TEST(AllocatorTuning, LeavesAUsersSettingAndTheOptOutAlone) {
    EXPECT_EQ(run_probe("GLIBC_TUNABLES=glibc.malloc.check=0"),
              "started=glibc.malloc.check=0\nnow=glibc.malloc.check=0\nmarker=-\n");
    EXPECT_EQ(run_probe("ORVELA_NO_ALLOCATOR_TUNING=1"), "started=-\nnow=-\nmarker=-\n");
}

}  // namespace
