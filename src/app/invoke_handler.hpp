#pragma once
// The application's command dispatcher. The shell's bridge calls it for
// every command a page invokes.

#include <memory>
#include <string>
#include <string_view>

#include "commands/command_context.hpp"
#include "shell/command_call.hpp"

namespace fw {

// Matches the call's name against the 21 command names byte for byte
// (letter case matters, nothing is trimmed). On a match, takes the call: it
// moves it into a new task on ctx->executor that reads the arguments, runs
// the body and answers exactly once; nobody waits for the task; returns
// true. For any other name returns false and leaves `call` untouched and
// unanswered, for the bridge to reject. Does no blocking work.
bool invoke_handler(const std::shared_ptr<const CommandContext>& ctx, CommandCall&& call);

// What a bridge does with every call: invoke_handler, and for a name that is
// no command the rejection "Command {} not found".
void dispatch_command_call(const std::shared_ptr<const CommandContext>& ctx, CommandCall call);

}  // namespace fw
