#pragma once
// get_config and set_config: the daemon's settings file for the settings
// page. Neither tells the daemon about a change. The `*_command` forms are
// what `main` puts into CommandContext::bodies.
//
// set_config receives its `config` argument as the page sent it (the
// dispatcher has already rejected a call without one). Its first step reads
// the value into a DaemonConfig by the record's rules; when that fails it
// answers "invalid args `config` for command `set_config`: {reader message}"
// and touches nothing, exactly as the dispatcher rejects any other argument
// that does not convert.

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <string>

#include "commands/command_context.hpp"
#include "commands/daemon_config.hpp"
#include "util/result.hpp"

namespace fw {

// The file's `DaemonConfig` as compact JSON. Rejects with "No home
// directory", "Failed to read config: {}" (an absent file included),
// "Failed to parse config: {}".
asio::awaitable<Result<std::string>> get_config();

// The `config` argument converted by the record's reading rules; when it
// does not fit, the bridge's argument error "invalid args `config` for
// command `set_config`: {reason}".
Result<DaemonConfig> set_config_argument(const nlohmann::json& config);

// Converts `config` (the argument's value as the page sent it), then
// replaces the file with it and answers "null" (a missing folder is made).
// Concurrent calls write one after the other. Rejects with the argument
// error above, "No home directory", "Failed to write config: {}" (a text
// above 1 MiB included).
asio::awaitable<Result<std::string>> set_config(nlohmann::json config);

asio::awaitable<Result<std::string>> get_config_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> set_config_command(const CommandContext& ctx,
                                                        nlohmann::json config);

}  // namespace fw
