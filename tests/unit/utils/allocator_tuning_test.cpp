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

TEST(AllocatorTuning, GrowsTheHeapInLargeStepsWithoutARestart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer brings an allocator of its own";
#endif
    EXPECT_EQ(run_probe("PATH=/usr/bin:/bin"),
              "restarted=0\nheap_step_mib=256\nlarge_block_on_huge_pages=1\ntunables=-\n");
}

TEST(AllocatorTuning, LeavesAUsersSettingAndTheOptOutAlone) {
    EXPECT_EQ(run_probe("GLIBC_TUNABLES=glibc.malloc.check=0"),
              "restarted=0\nheap_step_mib=0\nlarge_block_on_huge_pages=0\n"
              "tunables=glibc.malloc.check=0\n");
    EXPECT_EQ(run_probe("ORVELA_NO_ALLOCATOR_TUNING=1"),
              "restarted=0\nheap_step_mib=0\nlarge_block_on_huge_pages=0\ntunables=-\n");
}

}  // namespace
