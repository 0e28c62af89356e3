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

void complete(SessionsWithBlocksResponse& response) { complete_sessions_response(response); }
template <class T>
void complete(T&) {}

// The answer written once per report: the first call after a report copies
// the figures under the lock and writes them after its release, as every
// call did before; the calls after it take that text. An answer written
// while a newer report came in is handed out but not kept.
template <class Copy>
asio::awaitable<std::string> answer_of_report(SharedSidecarState& shared,
                                              std::shared_ptr<const std::string> StatusAnswers::*slot,
                                              Copy copy) {
  std::uint64_t figures_read = 0;
  std::shared_ptr<const std::string> kept;
  decltype(copy(std::declval<const SidecarState&>())) figures;
  {
    auto s = co_await shared.lock();
    kept = s->answers.*slot;
    if (!kept) {
      figures_read = s->answers.figures_read;
      figures = copy(*s);
    }
  }
  if (kept) co_return *kept;
  complete(figures);
  auto text = std::make_shared<const std::string>(json_text(figures));
  {
    auto s = co_await shared.lock();
    if (s->answers.figures_read == figures_read && !(s->answers.*slot)) s->answers.*slot = text;
  }
  co_return *text;
}

}  // namespace

asio::awaitable<Result<std::string>> get_status_command(const CommandContext& ctx) {
  co_return json_text(co_await status_snapshot(*ctx.state));
}

asio::awaitable<Result<std::string>> get_today_stats_command(const CommandContext& ctx) {
  co_return co_await answer_of_report(*ctx.state, &StatusAnswers::today_stats, copy_today_stats);
}

asio::awaitable<Result<std::string>> get_day_activity_command(const CommandContext& ctx) {
  co_return co_await answer_of_report(*ctx.state, &StatusAnswers::day_activity, copy_day_activity);
}

asio::awaitable<Result<std::string>> get_active_stream_summaries_command(const CommandContext& ctx) {
  co_return co_await answer_of_report(*ctx.state, &StatusAnswers::stream_summaries,
                                      copy_stream_summaries);
}

asio::awaitable<Result<std::string>> get_sessions_with_blocks_command(const CommandContext& ctx) {
  co_return co_await answer_of_report(*ctx.state, &StatusAnswers::sessions, copy_sessions);
}

}  // namespace fw
