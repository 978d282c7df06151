#include "core/utils/allocator_tuning.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace orvela {

namespace {

constexpr const char* TUNABLES_VARIABLE = "GLIBC_TUNABLES";
constexpr const char* TUNABLES = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";
// Set for the restarted program, so it knows the setting is its own.
constexpr const char* RESTARTED_VARIABLE = "ORVELA_ALLOCATOR_TUNED";

bool under_valgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::string_view(preload).find("vgpreload") != std::string_view::npos;
}

}  // namespace

void tune_allocator_for_large_documents(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
    if (std::getenv(RESTARTED_VARIABLE)) {
        ::unsetenv(RESTARTED_VARIABLE);
        ::unsetenv(TUNABLES_VARIABLE);
        return;
    }
    if (std::getenv(TUNABLES_VARIABLE) || std::getenv("ORVELA_NO_ALLOCATOR_TUNING") ||
        under_valgrind() || argv == nullptr || argv[0] == nullptr) {
        return;
    }
    ::setenv(TUNABLES_VARIABLE, TUNABLES, 1);
    ::setenv(RESTARTED_VARIABLE, "1", 1);
    ::execv("/proc/self/exe", argv);
    // Still here: the restart failed. Go on untuned.
    ::unsetenv(RESTARTED_VARIABLE);
    ::unsetenv(TUNABLES_VARIABLE);
#else
    (void)argv;
#endif
}

}  // namespace orvela
