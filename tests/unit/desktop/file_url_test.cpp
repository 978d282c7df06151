#include "core/desktop/file_url.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace orvela::testing {
namespace {

// Bytes outside the unreserved set are percent-encoded one by one, so ü becomes %C3%BC from its
// two UTF-8 bytes. A drive letter changes the rules: its colon stays and backslashes turn into
// slashes.
TEST(FileUrl, PathsAsAddresses) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/u/cal.ics", "file:///home/u/cal.ics"},
        {"/home/u/x y/a.ics", "file:///home/u/x%20y/a.ics"},
        {"/home/u/Kalender Müller.ics", "file:///home/u/Kalender%20M%C3%BCller.ics"},
        {"/a/b#c?d%e&f+g=h;i@j:k.ics", "file:///a/b%23c%3Fd%25e%26f%2Bg%3Dh%3Bi%40j%3Ak.ics"},
        {"/keep/A-Z_a.z~0-9.ics", "file:///keep/A-Z_a.z~0-9.ics"},
        // A backslash is part of a POSIX file name.
        {"/home/u/a\\b.ics", "file:///home/u/a%5Cb.ics"},
        {"C:\\Users\\x y\\a.ics", "file:///C:/Users/x%20y/a.ics"},
        {"d:/Kalender/Müller.ics", "file:///d:/Kalender/M%C3%BCller.ics"},
    };
    for (const auto& [path, url] : cases)
        EXPECT_EQ(desktop::file_url_from_path(path), url) << path;
}

TEST(FileUrl, PickedFileIsResolvedThroughLinks) {
    const TempDir dir;
    const auto real = dir.path() / "real folder" / "cal.ics";
    std::filesystem::create_directories(real.parent_path());
    write_file(real, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    const auto link = dir.path() / "link.ics";
    std::filesystem::create_symlink(real, link);
    const auto linked_folder = dir.path() / "linked";
    std::filesystem::create_directory_symlink(real.parent_path(), linked_folder);

    const std::string expected =
        desktop::file_url_from_path(std::filesystem::canonical(real).string());
    // Guards against `expected` itself being wrong, since the comparisons below would not notice
    // that.
    EXPECT_NE(expected.find("real%20folder/cal.ics"), std::string::npos) << expected;
    EXPECT_EQ(desktop::file_url_for_picked_file(link), expected);
    EXPECT_EQ(desktop::file_url_for_picked_file(linked_folder / "cal.ics"), expected);
    EXPECT_EQ(desktop::file_url_for_picked_file(dir.path() / "real folder" / ".." / "real folder" /
                                                "cal.ics"),
              expected);
}

TEST(FileUrl, RelativePickIsMadeAbsolute) {
    const TempDir dir;
    write_file(dir.path() / "my cal.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    // The working directory belongs to the whole process, so it is restored before any expectation
    // runs.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string picked = desktop::file_url_for_picked_file("my cal.ics");
    // Neither `sub` nor the file exists, yet the `..` is still folded away.
    const std::string not_there = desktop::file_url_for_picked_file("sub/../gone.ics");
    std::filesystem::current_path(previous);
    const std::string folder =
        desktop::file_url_from_path(std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(picked, folder + "/my%20cal.ics");
    EXPECT_EQ(not_there, folder + "/gone.ics");
}

}  // namespace
}  // namespace orvela::testing
