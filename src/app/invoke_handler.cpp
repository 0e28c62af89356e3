#include "app/invoke_handler.hpp"

#include <array>
#include <optional>

#include "commands/command_arguments.hpp"
#include "commands/control_commands.hpp"
#include "commands/status_commands.hpp"
#include "commands/window_commands.hpp"
#include "runtime/runtime.hpp"

namespace fw {
namespace {

enum class CommandId {
  get_status,
  get_today_stats,
  get_day_activity,
  get_active_stream_summaries,
  get_sessions_with_blocks,
  get_active_window,
  pause_tracking,
  resume_tracking,
  quit_app,
  check_for_updates,
  open_url,
  open_dashboard,
  open_settings,
  open_detail,
  check_auth,
  logout,
  login,
  validate_auth,
  get_config,
  set_config,
  check_integrations,
};

struct CommandEntry {
  std::string_view name;
  CommandId id;
};

constexpr std::array<CommandEntry, 21> command_table{{
    {"get_status", CommandId::get_status},
    {"get_today_stats", CommandId::get_today_stats},
    {"get_day_activity", CommandId::get_day_activity},
    {"get_active_stream_summaries", CommandId::get_active_stream_summaries},
    {"get_sessions_with_blocks", CommandId::get_sessions_with_blocks},
    {"get_active_window", CommandId::get_active_window},
    {"pause_tracking", CommandId::pause_tracking},
    {"resume_tracking", CommandId::resume_tracking},
    {"quit_app", CommandId::quit_app},
    {"check_for_updates", CommandId::check_for_updates},
    {"open_url", CommandId::open_url},
    {"open_dashboard", CommandId::open_dashboard},
    {"open_settings", CommandId::open_settings},
    {"open_detail", CommandId::open_detail},
    {"check_auth", CommandId::check_auth},
    {"logout", CommandId::logout},
    {"login", CommandId::login},
    {"validate_auth", CommandId::validate_auth},
    {"get_config", CommandId::get_config},
    {"set_config", CommandId::set_config},
    {"check_integrations", CommandId::check_integrations},
}};

// Byte for byte: string_view equality compares the lengths first.
std::optional<CommandId> find_command(std::string_view name) {
  for (const auto& entry : command_table) {
    if (entry.name == name) return entry.id;
  }
  return std::nullopt;
}

Error not_available(std::string_view name) {
  return fail("Command " + std::string(name) + " is not available in this build");
}

asio::awaitable<Result<std::string>> answer_now(Result<std::string> outcome) {
  co_return outcome;
}

// A body that sits in an AccountCommandBodies slot, or the rejection when
// the slot was never filled.
template <class Body, class... Args>
asio::awaitable<Result<std::string>> slot_body(const Body& body, std::string_view name,
                                               const CommandContext& ctx, Args&&... args) {
  if (!body) return answer_now(not_available(name));
  return body(ctx, std::forward<Args>(args)...);
}

// Reads the command's arguments and returns its body, not yet started. An
// argument that is missing or does not convert gives the rejection instead,
// and the body never runs.
asio::awaitable<Result<std::string>> command_body(const CommandContext& ctx, CommandId id,
                                                  CommandCall& call) {
  const AccountCommandBodies& bodies = ctx.bodies;
  switch (id) {
    case CommandId::get_status: return get_status_command(ctx);
    case CommandId::get_today_stats: return get_today_stats_command(ctx);
    case CommandId::get_day_activity: return get_day_activity_command(ctx);
    case CommandId::get_active_stream_summaries: return get_active_stream_summaries_command(ctx);
    case CommandId::get_sessions_with_blocks: return get_sessions_with_blocks_command(ctx);
    case CommandId::get_active_window: return get_active_window_command(ctx);
    case CommandId::pause_tracking: return pause_tracking_command(ctx);
    case CommandId::resume_tracking: return resume_tracking_command(ctx);
    case CommandId::quit_app: return quit_app_command(ctx, call.app);
    case CommandId::check_for_updates: return check_for_updates_command(ctx, call.app);
    case CommandId::open_url: {
      auto url = string_argument(call.arguments, "open_url", "url");
      if (!url) return answer_now(std::move(url).take_error());
      return open_url_command(ctx, std::move(url.value()));
    }
    case CommandId::open_dashboard: return open_dashboard_command(ctx);
    case CommandId::open_settings: return open_settings_command(ctx, call.app);
    case CommandId::open_detail: return open_detail_command(ctx, call.app);
    case CommandId::check_auth: return slot_body(bodies.check_auth, "check_auth", ctx);
    case CommandId::logout: return slot_body(bodies.logout, "logout", ctx, call.app);
    case CommandId::login: {
      auto api_key = string_argument(call.arguments, "login", "apiKey");
      if (!api_key) return answer_now(std::move(api_key).take_error());
      return slot_body(bodies.login, "login", ctx, call.app, std::move(api_key.value()));
    }
    case CommandId::validate_auth: return slot_body(bodies.validate_auth, "validate_auth", ctx);
    case CommandId::get_config: return slot_body(bodies.get_config, "get_config", ctx);
    case CommandId::set_config: {
      // The body converts the value into a DaemonConfig first and rejects a
      // value that does not convert with the same argument text.
      auto config = argument_value(call.arguments, "set_config", "config");
      if (!config) return answer_now(std::move(config).take_error());
      return slot_body(bodies.set_config, "set_config", ctx, std::move(config.value()));
    }
    case CommandId::check_integrations:
      return slot_body(bodies.check_integrations, "check_integrations", ctx);
  }
  return answer_now(not_available(call.command));
}

// The task of one call: it owns the call, the context stays alive through
// its handle, and the answer goes out exactly once.
asio::awaitable<void> run_command(std::shared_ptr<const CommandContext> ctx, CommandId id,
                                  CommandCall call) {
  CommandReply reply(std::move(call.responder));
  Result<std::string> outcome = co_await command_body(*ctx, id, call);
  if (outcome) {
    reply.resolve(std::move(outcome.value()));
  } else {
    reply.reject(std::move(outcome).take_error().message);
  }
}

}  // namespace

bool invoke_handler(const std::shared_ptr<const CommandContext>& ctx, CommandCall&& call) {
  std::optional<CommandId> id = find_command(call.command);
  if (!id) return false;
  std::string name = call.command;
  spawn_task(ctx->executor, run_command(ctx, *id, std::move(call)), std::move(name));
  return true;
}

void dispatch_command_call(const std::shared_ptr<const CommandContext>& ctx, CommandCall call) {
  if (invoke_handler(ctx, std::move(call))) return;
  // Not taken: the call is still whole.
  if (call.responder) call.responder->reject("Command " + call.command + " not found");
}

}  // namespace fw
