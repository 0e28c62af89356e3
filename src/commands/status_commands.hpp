#pragma once
// The five commands the pages poll: each is its snapshot written out as
// compact JSON. They read only memory and never reject.

#include <asio/awaitable.hpp>

#include <string>

#include "commands/command_context.hpp"
#include "util/result.hpp"

namespace fw {

asio::awaitable<Result<std::string>> get_status_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> get_today_stats_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> get_day_activity_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> get_active_stream_summaries_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> get_sessions_with_blocks_command(const CommandContext& ctx);

}  // namespace fw
