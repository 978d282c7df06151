// `orvela-cli config`: read and write one setting; and the settings store for the other
// subcommands (`--config PATH`).
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <memory>
#include <string>

#include "core/config/config_manager.h"

namespace orvela::cli {

// `orvela-cli config get KEY` / `config set KEY JSON-VALUE` / `config set ssh_password -`.
void add_config_command(CLI::App& app);

// Adds `--config PATH` (another settings file) to a subcommand; the path lands in `path`.
CLI::Option* add_config_file_option(CLI::App& command, std::string& path);

// The settings store of a subcommand: the file at `path`, or the default file when `path` is
// empty, with the platform's credential store when this build has one (warnings go to the
// console diagnostics). Throws CliError when the settings folder cannot be made.
std::unique_ptr<ConfigManager> open_config(const std::string& path);

// The work of `config get`: the value as JSON on `out`; for `ssh_password` only "stored" or
// "not stored". Throws CliError when nothing is stored under `key`.
void config_get(const ConfigManager& config, const std::string& key, std::ostream& out);
// The work of `config set`: `value` is JSON text (lists and objects nested at most
// MAX_JSON_NESTING deep; `pdf_filename` a file name without folders); for `ssh_password` it
// must be "-" and the password is read from `in` (one final line end dropped; empty input
// forgets the password). Throws CliError on bad input or when the password could only be kept
// for this run.
void config_set(ConfigManager& config, const std::string& key, const std::string& value,
                std::istream& in, std::ostream& out);

}  // namespace orvela::cli
