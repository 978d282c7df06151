/*
 * Reads or writes one setting, and opens the settings store that other subcommands use too. A
 * subcommand's callback opens the store and hands it to `config_get` or `config_set`, which work
 * on the streams they are given. Problems surface as CliError, with code 2 for bad input and code
 * 1 when a value is absent or the store fails. The SSH password takes its own branch in both
 * functions, so its text is neither printed nor accepted as an argument.
 */
#include "cli/config_command.h"

#include <iostream>
#include <sstream>

#include "cli/cli_error.h"
#include "cli/program_hooks.h"
#include "core/config/planner_file_name.h"
#include "core/utils/json_nesting.h"

namespace orvela::cli {

namespace {

std::string read_password(std::istream& in) {
    std::ostringstream text;
    // Inserting an empty buffer would put `text` into a failed state, so empty input skips the
    // copy and yields an empty password.
    if (in.peek() != std::char_traits<char>::eof())
        text << in.rdbuf();
    std::string secret = text.str();
    if (secret.ends_with('\n'))
        secret.pop_back();
    // Tested apart from the newline, so "abc\r\n", "abc\n" and "abc\r" all become "abc". Only one
    // line end goes: "abc\n\n" keeps its first newline.
    if (secret.ends_with('\r'))
        secret.pop_back();
    return secret;
}

// Filled by the command-line parser after `add_config_command` has returned, so the callbacks
// share ownership of it. `value` stays empty for `get`.
struct ConfigArguments {
    std::string config_path;
    std::string key;
    std::string value;
};

}  // namespace

CLI::Option* add_config_file_option(CLI::App& command, std::string& path) {
    return command.add_option("--config", path,
                              "Settings file to use instead of ~/.orvela/config.json");
}

std::unique_ptr<ConfigManager> open_config(const std::string& path) {
    std::optional<std::filesystem::path> file;
    if (!path.empty())
        file = std::filesystem::path(path);
    // Only file system errors are reworded here. Other exceptions pass through to the caller.
    try {
        return std::make_unique<ConfigManager>(file, program_credential_store());
    } catch (const std::filesystem::filesystem_error& error) {
        throw CliError(std::string("cannot open the settings: ") + error.what(), 1);
    }
}

void config_get(const ConfigManager& config, const std::string& key, std::ostream& out) {
    const std::optional<ConfigValue> value = config.get(key);
    // Tested before the missing-value check, so an absent password is a normal answer and not an
    // error.
    if (key == SSH_PASSWORD_KEY) {
        out << (value ? "stored" : "not stored") << "\n";
        return;
    }
    if (!value)
        throw CliError("no value is stored under \"" + key + "\"", 1);
    // The `replace` handler substitutes bytes that are not valid UTF-8, where the default handler
    // would throw.
    out << value->dump(2, ' ', false, ConfigValue::error_handler_t::replace) << "\n";
}

void config_set(ConfigManager& config, const std::string& key, const std::string& value,
                std::istream& in, std::ostream& out) {
    if (key == SSH_PASSWORD_KEY) {
        if (value != "-") {
            throw CliError(
                "the SSH password is never taken from the command line; give \"-\" and pipe "
                "it in on standard input");
        }
        const std::string secret = read_password(in);
        config.set(key, secret);
        // Asked after the password is handed over, and for a removal too, so success is reported
        // only with a store that outlives this run.
        if (!config.credentials().persistent()) {
            throw CliError(
                "the SSH password could not be stored: no credential store can be "
                "used",
                1);
        }
        out << (secret.empty() ? "SSH password removed" : "SSH password stored") << "\n";
        return;
    }
    ConfigValue parsed;
    try {
        parsed = parse_json_with_nesting_limit(value);
    } catch (const JsonNestingError& error) {
        // This handler comes first so that too deep nesting keeps its own message. The general one
        // below would call the text invalid JSON.
        throw CliError("the value for \"" + key + "\" cannot be stored: " + error.what());
    } catch (const std::exception&) {
        throw CliError("\"" + value +
                       "\" is not a JSON value; text needs quotes, e.g. '\"Europe/Berlin\"'");
    }
    // A bad file name is refused before `set`, which leaves the stored name as it was.
    if (key == "pdf_filename") {
        if (!parsed.is_string())
            throw CliError("pdf_filename must be text, e.g. '\"Planner\"'");
        if (const auto problem = planner_file_name_problem(parsed.get<std::string>()))
            throw CliError(*problem);
    }
    try {
        config.set(key, std::move(parsed));
    } catch (const std::exception& error) {
        throw CliError(std::string("cannot save the settings: ") + error.what(), 1);
    }
}

void add_config_command(CLI::App& app) {
    auto arguments = std::make_shared<ConfigArguments>();
    CLI::App* command = app.add_subcommand("config", "Read or write one setting.");
    command->require_subcommand(1);

    CLI::App* get = command->add_subcommand("get", "Print one setting as JSON.");
    add_config_file_option(*get, arguments->config_path);
    get->add_option("KEY", arguments->key, "Setting name, e.g. start_hour")->required();
    get->callback([arguments] {
        const std::unique_ptr<ConfigManager> config = open_config(arguments->config_path);
        config_get(*config, arguments->key, std::cout);
    });

    CLI::App* set = command->add_subcommand(
        "set", "Store one setting; for ssh_password give \"-\" and the password on stdin.");
    add_config_file_option(*set, arguments->config_path);
    set->add_option("KEY", arguments->key, "Setting name, e.g. start_hour")->required();
    set->add_option("JSON-VALUE", arguments->value, "JSON value, e.g. 7, true, '\"Planner\"'")
        ->required();
    set->callback([arguments] {
        const std::unique_ptr<ConfigManager> config = open_config(arguments->config_path);
        config_set(*config, arguments->key, arguments->value, std::cin, std::cout);
    });
}

}  // namespace orvela::cli
