// Calls the start-up allocator tuning, then prints what the program started with
// (/proc/self/environ holds the environment given at exec) and what it has now.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/utils/allocator_tuning.h"

int main(int, char** argv) {
    orvela::tune_allocator_for_large_documents(argv);
    std::ifstream file("/proc/self/environ", std::ios::binary);
    const std::string environ_block((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    std::string started_with = "-";
    for (size_t at = 0; at < environ_block.size();) {
        const size_t end = environ_block.find('\0', at);
        const std::string entry = environ_block.substr(at, end - at);
        if (entry.rfind("GLIBC_TUNABLES=", 0) == 0)
            started_with = entry.substr(15);
        at = end == std::string::npos ? environ_block.size() : end + 1;
    }
    const char* now = std::getenv("GLIBC_TUNABLES");
    const char* marker = std::getenv("ORVELA_ALLOCATOR_TUNED");
    std::printf("started=%s\nnow=%s\nmarker=%s\n", started_with.c_str(), now ? now : "-",
                marker ? marker : "-");
    return 0;
}
