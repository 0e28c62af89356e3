#include "commands/status_commands.hpp"

#include "commands/status_snapshots.hpp"
#include "sidecar/sidecar_state.hpp"

namespace fw {
namespace {

template <class T>
std::string json_text(const T& value) {
  std::string out;
  write_json(out, value);
  return out;
}

}  // namespace

asio::awaitable<Result<std::string>> get_status_command(const CommandContext& ctx) {
  co_return json_text(co_await status_snapshot(*ctx.state));
}

asio::awaitable<Result<std::string>> get_today_stats_command(const CommandContext& ctx) {
  co_return json_text(co_await today_stats_snapshot(*ctx.state));
}

asio::awaitable<Result<std::string>> get_day_activity_command(const CommandContext& ctx) {
  co_return json_text(co_await day_activity_snapshot(*ctx.state));
}

asio::awaitable<Result<std::string>> get_active_stream_summaries_command(const CommandContext& ctx) {
  co_return json_text(co_await stream_summaries_snapshot(*ctx.state));
}

asio::awaitable<Result<std::string>> get_sessions_with_blocks_command(const CommandContext& ctx) {
  co_return json_text(co_await sessions_snapshot(*ctx.state));
}

}  // namespace fw
