#pragma once
// check_integrations: the editor and browser extensions on disk, and whether
// the daemon runs (status_snapshot, commands/status_snapshots.hpp). `main`
// puts it into CommandContext::bodies.

#include <asio/awaitable.hpp>

#include <string>

#include "commands/command_context.hpp"
#include "util/result.hpp"

namespace fw {

asio::awaitable<Result<std::string>> check_integrations_command(const CommandContext& ctx);

}  // namespace fw
