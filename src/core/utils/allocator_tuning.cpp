#include "core/utils/allocator_tuning.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvela {

namespace {

#if defined(__linux__) && defined(__GLIBC__)
constexpr size_t HEAP_STEP = 256 * 1024 * 1024;
constexpr std::uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
constexpr size_t FIRST_BLOCK = 1024 * 1024;
// A heap block's header before it and the next one's after it.
constexpr size_t FILLER_SLACK = 2 * sizeof(std::size_t);

// Kept for the life of the process; volatile, so that the allocation is not left out as unused.
void* volatile heap_filler = nullptr;

bool under_valgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::string_view(preload).find("vgpreload") != std::string_view::npos;
}
#endif

}  // namespace

void tune_allocator_for_large_documents() {
#if defined(__linux__) && defined(__GLIBC__)
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("ORVELA_NO_ALLOCATOR_TUNING") ||
        under_valgrind()) {
        return;
    }
    // The heap grows (and shrinks) in steps of 256 MiB instead of a page or two at a time, and
    // blocks of up to 32 MiB come from it rather than from mappings of their own.
    ::mallopt(M_TOP_PAD, static_cast<int>(HEAP_STEP));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * HEAP_STEP));
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(32 * 1024 * 1024));
    // Worker threads share that heap instead of each filling a fresh arena of its own page by
    // page: a run has a few threads, which rarely allocate at the same moment.
    ::mallopt(M_ARENA_MAX, 1);
    // A block larger than what the heap has left makes it take its first step; the step's
    // whole huge pages are then marked for transparent huge pages, so the memory a run fills
    // faults in 2 MiB at a time. The block is never touched, so it costs no memory.
    void* probe = std::malloc(FIRST_BLOCK);
    if (probe == nullptr)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const auto begin = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(HUGE_PAGE - 1);
    if (end <= begin) {
        std::free(probe);
        return;
    }
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(probe);
    // The heap would next hand out the probe's place, which begins below the first huge page:
    // the first megabytes of a run (its input file, say) would then still fault in 4 KiB at a
    // time. A block that is never touched, and never freed, fills that gap instead.
    const size_t gap = begin - start;
    if (gap > FILLER_SLACK)
        heap_filler = std::malloc(gap - FILLER_SLACK);
#endif
}

}  // namespace orvela
