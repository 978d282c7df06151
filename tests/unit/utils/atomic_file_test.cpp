#include "core/utils/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

size_t entries_in(const std::filesystem::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(AtomicFileWriter, TheTargetChangesOnlyOnCommit) {
    TempDir dir;
    const auto target = dir.path() / "planner.pdf";
    write_file(target, "old planner");
    {
        AtomicFileWriter file(target);
        file.write("new ");
        file.write("planner");
        EXPECT_EQ(read_file(target), "old planner");  // pieces go to the temporary file
        file.commit();
    }
    EXPECT_EQ(read_file(target), "new planner");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFileWriter, AWriterDroppedWithoutCommitLeavesNothingBehind) {
    TempDir dir;
    const auto target = dir.path() / "planner.pdf";
    write_file(target, "old planner");
    {
        AtomicFileWriter file(target);
        file.write("half a planner");
    }  // as when making the document throws
    EXPECT_EQ(read_file(target), "old planner");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFileWriter, AFolderThatCannotTakeTheFileGivesAReadableError) {
    TempDir dir;
    try {
        AtomicFileWriter file(dir.path() / "missing" / "planner.pdf");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot create"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(entries_in(dir.path()), 0u);
}

TEST(AtomicFile, PiecesFromAProducerMakeOneFile) {
    TempDir dir;
    const auto target = dir.path() / "cache.json";
    write_file(target, "old");
    write_file_atomically(target, [](const WriteChunk& write) {
        write("[");
        write("");
        write(std::string(100000, 'x'));
        write("]");
    });
    EXPECT_EQ(read_file(target), "[" + std::string(100000, 'x') + "]");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, AFailingProducerLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const auto target = dir.path() / "cache.json";
    write_file(target, "old");
    EXPECT_THROW(write_file_atomically(target,
                                       [](const WriteChunk& write) {
                                           write("half of the ");
                                           throw std::runtime_error("out of records");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

}  // namespace
}  // namespace orvela
