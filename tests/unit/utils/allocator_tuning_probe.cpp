// Calls the start-up allocator tuning, then prints whether the program was started again
// (its process id changes on no exec, so a marker in the environment tells), how far the heap
// grew for one small block, whether the first large block lies in memory marked for huge
// pages, and the allocator settings variable it ends up with.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/utils/allocator_tuning.h"

namespace {

// Whether the mapping that holds `address` is marked for transparent huge pages.
bool marked_for_huge_pages(std::uintptr_t address) {
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return false;
    char line[512];
    bool inside = false;
    bool marked = false;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        // A mapping's first line begins with its address (lower-case hex); its fields' names
        // begin with a capital.
        if (!(line[0] >= 'A' && line[0] <= 'Z') &&
            std::sscanf(line, "%lx-%lx ", &start, &end) == 2) {
            inside = address >= start && address < end;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            marked = std::strstr(line, " hg") != nullptr;
            break;
        }
    }
    std::fclose(smaps);
    return marked;
}

}  // namespace

int main() {
    // A restart would run this line twice: the second run would see the marker.
    const bool restarted = std::getenv("PROBE_STARTED") != nullptr;
    ::setenv("PROBE_STARTED", "1", 1);
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    orvela::tune_allocator_for_large_documents();
    void* block = std::malloc(64);
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // A run's first megabytes (its input file, say) should fault in huge pages too.
    void* large = std::malloc(1024 * 1024);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("restarted=%d\nheap_step_mib=%d\nlarge_block_on_huge_pages=%d\ntunables=%s\n",
                restarted ? 1 : 0, after - before >= 256u * 1024 * 1024 ? 256 : 0,
                marked_for_huge_pages(reinterpret_cast<std::uintptr_t>(large)) ? 1 : 0,
                tunables ? tunables : "-");
    std::free(large);
    std::free(block);
    return 0;
}
