// Starts writing a file through AtomicFileWriter and stays there, so a test can stop it with
// a signal mid-write. Prints "ready" once the temporary file exists. Ends by itself after a
// minute at most.
#include <unistd.h>

#include <cstdio>

#include "core/utils/atomic_file.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    ::alarm(60);
    orvela::install_temporary_cleanup_on_signals();
    orvela::AtomicFileWriter file(argv[1]);
    file.write("half of a planner");
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
