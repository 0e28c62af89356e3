#pragma once
// open_settings and open_detail: the window work is the shell's; the
// commands hand it the call's application handle and answer null or the
// shell's text ("Failed to open settings: {}"; open_detail's text as the
// shell gives it).

#include <asio/awaitable.hpp>

#include <string>

#include "commands/command_context.hpp"
#include "shell/app_handle.hpp"
#include "util/result.hpp"

namespace fw {

asio::awaitable<Result<std::string>> open_settings_command(const CommandContext& ctx, AppHandle app);
asio::awaitable<Result<std::string>> open_detail_command(const CommandContext& ctx, AppHandle app);

}  // namespace fw
