#pragma once
// The daemon's settings file: get_config and set_config. `main` puts them
// into CommandContext::bodies.
//
// set_config receives its `config` argument as the page sent it (the
// dispatcher has already rejected a call without one). Its first step reads
// the value into a DaemonConfig by the record's rules; when that fails it
// answers
//     invalid_args_text("config", "set_config", reader_message)
// (commands/command_arguments.hpp) and touches nothing, exactly as the
// dispatcher rejects any other argument that does not convert.

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <string>

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "util/result.hpp"

namespace fw {

asio::awaitable<Result<std::string>> get_config_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> set_config_command(const CommandContext& ctx,
                                                        nlohmann::json config);

}  // namespace fw
