// Device sync figures against the fake tablet: detection, SSH replace-in-place of planners of
// several sizes, and the web upload. Run it inside the fake tablet only:
//   scripts/fake-tablet -- build/bench/device_sync_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/device/sync_manager.h"
#include "core/utils/diagnostics.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const char* inside = std::getenv("ORVELA_FAKE_TABLET");
    // Only the exact value 1 lets the run go on; otherwise it stops with status 2 before a sync
    // manager exists.
    if (!inside || std::string(inside) != "1") {
        std::fprintf(stderr,
                     "run this inside scripts/fake-tablet; it never talks to a real tablet\n");
        return 2;
    }
    // The empty sink drops diagnostics, which leaves the figures to stand alone in the output.
    orvela::set_diagnostic_sink([](std::string_view) {});
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvela-bench";
    std::filesystem::create_directories(folder);
    orvela::TabletEndpoint endpoint;
    endpoint.address = std::getenv("ORVELA_FAKE_TABLET_ADDRESS");
    // The known_hosts path lies in the scratch folder, which is deleted at the end, so no host key
    // file is kept between completed runs.
    orvela::RemarkableSyncManager manager(folder, endpoint, folder / "known_hosts");
    const std::string password = std::getenv("ORVELA_FAKE_TABLET_PASSWORD");

    auto start = std::chrono::steady_clock::now();
    const auto detected = manager.detect_device();
    std::printf("detect_device: %s in %.3f s\n",
                detected.connection_info.value_or("absent").c_str(), seconds_since(start));

    for (const std::size_t megabytes : {1u, 5u, 20u}) {
        const auto pdf = folder / "planner.pdf";
        // The filler has the size of a planner but not its content; a shift by 20 turns 5 into
        // 5,242,880 bytes. The temporary stream closes at the end of this statement, so the file
        // is complete before it is sent.
        std::ofstream(pdf, std::ios::binary) << std::string(megabytes << 20, 'x');
        // Starts empty for each size, so the first pass creates a document. The id that pass
        // returns is handed to the second one, which makes it a replacement.
        std::optional<std::string> uuid;
        for (const char* kind : {"new document", "replace in place"}) {
            start = std::chrono::steady_clock::now();
            const auto result = manager.sync_document(pdf, "Bench Planner.pdf", password, uuid);
            std::printf("ssh %-16s %3zu MiB: %.3f s (%s)\n", kind, megabytes, seconds_since(start),
                        result.success ? "ok" : result.message.c_str());
            uuid = result.doc_uuid;
        }
        start = std::chrono::steady_clock::now();
        // With neither password nor id, the same call is measured as the web upload. A failed
        // transfer shows its message in the row and does not change the exit status.
        const auto web =
            manager.sync_document(pdf, "Bench Planner.pdf", std::nullopt, std::nullopt);
        std::printf("web upload           %3zu MiB: %.3f s (%s)\n", megabytes, seconds_since(start),
                    web.success ? "ok" : web.message.c_str());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
