// Files written piece by piece appear whole or not at all.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/utils/atomic_file.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

// Counts direct entries, so a temporary file left beside the target would give 2 instead of 1.
size_t files_in(const std::filesystem::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(AtomicFile, PiecesMakeOneFile) {
    testing::TempHome dir;
    const auto target = dir.path() / "cache.json";
    // The target exists beforehand, so the test covers replacing a file, not just creating one.
    testing::write_file(target, "old");
    write_file_atomically(target, [](const WriteChunk& write) {
        write("[");
        // An empty piece has to add nothing and must not end the output, since more pieces follow
        // it.
        write("");
        write(std::string(100000, 'x'));
        write("]");
    });
    EXPECT_EQ(testing::read_file(target), "[" + std::string(100000, 'x') + "]");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

TEST(AtomicFile, AFailingProducerLeavesTheOldFileAndNoTemporary) {
    testing::TempHome dir;
    const auto target = dir.path() / "cache.json";
    testing::write_file(target, "old");
    // The producer's exception has to reach the caller with its type intact; swallowing it would
    // make a failed write look like a success.
    EXPECT_THROW(write_file_atomically(target,
                                       [](const WriteChunk& write) {
                                           // A piece is handed over before the throw, so the test
                                           // covers a write broken off midway rather than one that
                                           // never began.
                                           write("half of the ");
                                           throw std::runtime_error("out of records");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(testing::read_file(target), "old");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

}  // namespace
}  // namespace orvela
