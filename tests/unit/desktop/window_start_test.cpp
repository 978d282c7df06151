/*
 * Checks what the program settles before its window opens: the window size, the light appearance,
 * and the folders of icons and logos. The size and appearance come from the stored configuration
 * but are partly forced, and a forced value is written back only when the file held a different
 * one that matters. For that reason several tests look at the file after the call, including its
 * time stamp. The folder test works without the configuration and depends on the program's
 * location and one environment variable.
 */
#include "core/desktop/window_start.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"

namespace orvela::testing {
namespace {

using desktop::WindowSize;

class WindowStartTest : public DesktopConfigTest {
  protected:
    // Stores the file and dates it back, so that any rewrite shows in its time stamp too.
    void store_old_file(std::string_view json) {
        store_file(json);
        // Dated after the write, since writing would stamp the file with the present time again.
        old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(config_file(), old_time);
    }
    // Needs store_old_file to have run in the same test, because only that sets old_time. The time
    // stamp catches a rewrite with identical bytes, which the comparison of the text would miss.
    void expect_file_untouched(std::string_view json) const {
        EXPECT_EQ(read_file(config_file()), json);
        EXPECT_EQ(std::filesystem::last_write_time(config_file()), old_time);
    }

    std::filesystem::file_time_type old_time;
};

TEST_F(WindowStartTest, HeightIsAlways825AndStoredBackWhenItWasNot) {
    struct Case {
        std::string stored;
        WindowSize size;
        ConfigValue stored_back;
    };
    // An unusable width is shown as 900 but left as stored, so "wide" stays in the file and a
    // missing width is not added. Only when the geometry is no object at all are both members
    // written. The last row holds 1000 and 825 plus 2 to the power of 32: cut to 32 bits they
    // would pass for a valid size, so the range must be checked before narrowing.
    const Case cases[] = {
        {R"({"width": 1000, "height": 700})", {1000, 825}, {{"width", 1000}, {"height", 825}}},
        {R"({"width": 1200})", {1200, 825}, {{"width", 1200}, {"height", 825}}},
        {R"({"height": 700})", {900, 825}, {{"height", 825}}},
        {R"({"width": "wide", "height": 825.5})", {900, 825}, {{"width", "wide"}, {"height", 825}}},
        {R"("big")", {900, 825}, {{"width", 900}, {"height", 825}}},
        {R"({"width": 4294968296, "height": 4294968121})",
         {900, 825},
         {{"width", 4294968296u}, {"height", 825}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store_file(R"({"window_geometry": )" + c.stored + "}");
        const auto config = open();
        EXPECT_EQ(desktop::window_size_at_start(*config), c.size);
        EXPECT_EQ(saved().at("window_geometry"), c.stored_back);
    }
}

TEST_F(WindowStartTest, HeightOf825StoresNothing) {
    const std::string json = R"({"window_geometry": {"width": 900, "height": 825}})";
    store_old_file(json);
    const auto config = open();
    EXPECT_EQ(desktop::window_size_at_start(*config), (WindowSize{900, 825}));
    expect_file_untouched(json);
}

TEST_F(WindowStartTest, NoFileGivesTheDefaultSizeAndWritesNone) {
    const auto config = open();
    EXPECT_EQ(desktop::window_size_at_start(*config), (WindowSize{900, 825}));
    EXPECT_FALSE(std::filesystem::exists(config_file()));
}

TEST_F(WindowStartTest, AlwaysOpensLight) {
    store_file(R"({"dark_mode": true})");
    const auto config = open();
    EXPECT_FALSE(desktop::dark_mode_at_start(*config));
    EXPECT_EQ(saved().at("dark_mode"), false);
    // The open configuration must change along with the file, or later readers in the same run
    // would still see dark mode.
    EXPECT_EQ(config->get("dark_mode"), ConfigValue(false));

    // Only a stored true is corrected. Texts, numbers and a missing key already count as light and
    // are left as they are, without a rewrite.
    for (const std::string json :
         {R"({"dark_mode": false})", R"({"dark_mode": "yes"})", R"({"dark_mode": 1})", R"({})"}) {
        SCOPED_TRACE(json);
        store_old_file(json);
        const auto other = open();
        EXPECT_FALSE(desktop::dark_mode_at_start(*other));
        expect_file_untouched(json);
    }
}

TEST(ResourceFolders, InstalledDevelopmentAndOverride) {
    const TempDir dir;
    const auto prefix = dir.path() / "usr";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "orvela");
    const auto build = dir.path() / "build";
    std::filesystem::create_directories(build / "src" / "app");

    const ScopedEnv unset{"ORVELA_RESOURCE_BASE", nullptr};
    const auto installed = desktop::resource_folders(prefix / "bin");
    EXPECT_EQ(installed.icon, prefix / "share" / "orvela" / "icon");
    EXPECT_EQ(installed.logo, prefix / "share" / "orvela" / "logo");

    // The two folders differ in a development tree: icons lie beside the app folder, logos inside
    // it.
    const auto development = desktop::resource_folders(build / "src" / "app");
    EXPECT_EQ(development.icon, build / "src" / "icon");
    EXPECT_EQ(development.logo, build / "src" / "app" / "logo");
    // Appending an empty part adds a trailing separator, which must not shift the parent folder by
    // one level.
    EXPECT_EQ(desktop::resource_folders(build / "src" / "app" / ""), development);

    // The override wins over the installed layout for both folders. The "res" folder is never
    // created here, so the answer does not depend on its existence.
    const ScopedEnv base{"ORVELA_RESOURCE_BASE", (dir.path() / "res").c_str()};
    const auto overridden = desktop::resource_folders(prefix / "bin");
    EXPECT_EQ(overridden.icon, dir.path() / "res" / "icon");
    EXPECT_EQ(overridden.logo, dir.path() / "res" / "logo");
}

}  // namespace
}  // namespace orvela::testing
