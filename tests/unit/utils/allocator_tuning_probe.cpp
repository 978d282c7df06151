// Calls the start-up allocator tuning, then prints whether the program was started again
// (its process id changes on no exec, so a marker in the environment tells), how far the heap
// grew for one small block, and the allocator settings variable it ends up with.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/utils/allocator_tuning.h"

int main() {
    // A restart would run this line twice: the second run would see the marker.
    const bool restarted = std::getenv("PROBE_STARTED") != nullptr;
    ::setenv("PROBE_STARTED", "1", 1);
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    orvela::tune_allocator_for_large_documents();
    void* block = std::malloc(64);
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("restarted=%d\nheap_step_mib=%d\ntunables=%s\n", restarted ? 1 : 0,
                after - before >= 256u * 1024 * 1024 ? 256 : 0, tunables ? tunables : "-");
    std::free(block);
    return 0;
}
