#include "cli/config_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_error.h"
#include "config_fixture.h"
#include "core/config/fallback_credential_store.h"

namespace orvela::testing {
namespace {

using cli::CliError;

class ConfigCommand : public ConfigTest {
  protected:
    std::string get(const std::string& key) {
        std::ostringstream out;
        cli::config_get(*config, key, out);
        return out.str();
    }
    std::string set(const std::string& key, const std::string& value,
                    const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out;
        cli::config_set(*config, key, value, in, out);
        return out.str();
    }
    int exit_code_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const CliError& error) {
            return error.exit_code();
        }
        return 0;
    }

    std::unique_ptr<ConfigManager> config = open();
};

TEST_F(ConfigCommand, GetPrintsTheValueAsJson) {
    EXPECT_EQ(get("start_hour"), "8\n");
    EXPECT_EQ(get("timezone"), "null\n");
    EXPECT_EQ(get("window_geometry"), "{\n  \"width\": 900,\n  \"height\": 825\n}\n");
    config->set("pdf_filename", "Jahresplaner Ü");
    EXPECT_EQ(get("pdf_filename"), "\"Jahresplaner Ü\"\n");
    EXPECT_EQ(exit_code_of([&] { get("show_todos"); }), 1);
}

TEST_F(ConfigCommand, SetStoresOneJsonValue) {
    struct Case {
        const char* key;
        const char* value;
        ConfigValue stored;
    };
    const Case cases[] = {
        {"start_hour", "7", 7},
        {"timezone", R"("Europe/Berlin")", "Europe/Berlin"},
        {"timezone", "null", nullptr},
        {"show_todos", "false", false},
        {"window_geometry", R"({"width": 1000, "height": 825})",
         ConfigValue{{"width", 1000}, {"height", 825}}},
        {"new_key", R"(["a", 1])", ConfigValue::parse(R"(["a", 1])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(set(c.key, c.value), "");
        EXPECT_EQ(ConfigValue::parse(saved())[c.key], c.stored);
    }
}

TEST_F(ConfigCommand, SetRefusesTextThatIsNotJsonAndKeepsTheFile) {
    config->set("pdf_filename", "Planner");
    const std::string before = saved();
    EXPECT_EQ(exit_code_of([&] { set("pdf_filename", "Planner 2027"); }), cli::EXIT_BAD_INPUT);
    EXPECT_EQ(exit_code_of([&] { set("start_hour", ""); }), cli::EXIT_BAD_INPUT);
    EXPECT_EQ(saved(), before);
}

TEST_F(ConfigCommand, SetRefusesValuesNestedTooDeeplyAndKeepsTheFile) {
    config->set("start_hour", 7);
    const std::string before = saved();
    for (const int depth : {65, 1000, 100000}) {
        SCOPED_TRACE(depth);
        const std::string value = std::string(static_cast<size_t>(depth), '[') +
                                  std::string(static_cast<size_t>(depth), ']');
        try {
            set("y", value);
            ADD_FAILURE() << "stored";
        } catch (const CliError& error) {
            EXPECT_EQ(error.exit_code(), cli::EXIT_BAD_INPUT);
            EXPECT_NE(std::string(error.what()).find("64 levels"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(saved(), before);
    set("y", std::string(64, '[') + std::string(64, ']'));
    EXPECT_EQ(ConfigValue::parse(saved())["y"].dump(), std::string(64, '[') + std::string(64, ']'));
}

TEST_F(ConfigCommand, PlannerNameMustBeAFileNameWithoutFolders) {
    config->set("pdf_filename", "Planner");
    const std::string before = saved();
    for (const char* value : {R"("../x")", R"("/tmp/x")", R"("sub/dir/x")", R"("a\\b")", R"("")",
                              R"("..")", "2027", "null"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(exit_code_of([&] { set("pdf_filename", value); }), cli::EXIT_BAD_INPUT);
    }
    EXPECT_EQ(saved(), before);
    set("pdf_filename", R"("Jahresplaner 2027")");
    EXPECT_EQ(config->get_pdf_filename(2027), "Jahresplaner 2027.pdf");
}

TEST_F(ConfigCommand, PasswordComesFromStandardInputOnlyAndIsNeverShown) {
    EXPECT_EQ(get("ssh_password"), "not stored\n");
    EXPECT_EQ(exit_code_of([&] { set("ssh_password", "on-the-command-line"); }),
              cli::EXIT_BAD_INPUT);
    EXPECT_EQ(credentials->read("ssh_password"), std::nullopt);

    struct Case {
        const char* input;
        std::optional<std::string> stored;
    };
    const Case cases[] = {{"from stdin\n", "from stdin"},
                          {"crlf\r\n", "crlf"},
                          {"no line end", "no line end"},
                          {" spaces kept \n\n", " spaces kept \n"},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        set("ssh_password", "-", c.input);
        EXPECT_EQ(credentials->read("ssh_password"), c.stored);
        EXPECT_EQ(get("ssh_password"), c.stored ? "stored\n" : "not stored\n");
    }
    set("ssh_password", "-", "secret-value\n");
    config->save_config();
    EXPECT_EQ(saved().find("secret-value"), std::string::npos);
}

TEST_F(ConfigCommand, PasswordThatCouldOnlyBeKeptForThisRunIsAnError) {
    credentials.reset();
    auto memory_only = std::make_shared<FallbackCredentialStore>(nullptr, [](std::string_view) {});
    config = std::make_unique<ConfigManager>(std::nullopt, memory_only, clock);
    EXPECT_EQ(exit_code_of([&] { set("ssh_password", "-", "pw\n"); }), 1);
}

TEST_F(ConfigCommand, PasswordLeftInTheFileWithoutACredentialStoreStaysStoredAcrossRuns) {
    write_file(config_file(), R"({"ssh_password": "hunter2"})");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        config = std::make_unique<ConfigManager>(
            std::nullopt,
            std::make_shared<FallbackCredentialStore>(nullptr, [](std::string_view) {}), clock);
        EXPECT_EQ(get("ssh_password"), "stored\n");
    }
}

TEST_F(ConfigCommand, SubcommandsUseTheFileGivenWithConfig) {
    const std::filesystem::path file = home.path() / "other" / "settings.json";
    CLI::App app;
    cli::add_config_command(app);
    app.parse(std::vector<std::string>{"7", "start_hour", file.string(), "--config", "set",
                                       "config"});  // CLI11 takes the arguments reversed
    EXPECT_EQ(ConfigValue::parse(read_file(file))["start_hour"], 7);

    ::testing::internal::CaptureStdout();
    CLI::App again;
    cli::add_config_command(again);
    again.parse(std::vector<std::string>{"start_hour", file.string(), "--config", "get", "config"});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "7\n");
    EXPECT_FALSE(std::filesystem::exists(config_file()));
}

}  // namespace
}  // namespace orvela::testing
