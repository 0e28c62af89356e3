#pragma once
// The commands that the desktop shell and its plug-ins (launch at login,
// shell, software update) offer to pages, by identifier, and which of them
// this shell carries out.
//
// Identifiers are "<area>:<command>" ("event:listen", "window:show",
// "shell:spawn"). The pages' bridge sends the identifier as the message's
// `cmd`, e.g. {cmd: "event:listen", args: {event: "window-changed"}} and
// {cmd: "event:unlisten", args: {event: "window-changed"}}. A `cmd` without
// a ":" is one of the application's own commands, which go to the command
// dispatcher unchecked.

#include <span>
#include <string_view>

namespace fw {

struct ShellCommand {
  std::string_view id;
  // Carried out by this shell. A command the permission table allows but
  // this shell does not carry out is answered "not available", not refused.
  bool implemented = false;
};

// Every shell and plug-in command, granted or not, in a fixed order.
std::span<const ShellCommand> shell_commands();
// nullptr when no shell or plug-in command has this identifier.
const ShellCommand* find_shell_command(std::string_view id);

// Event names stay within [A-Za-z0-9-/:_]: they name a subscription, and
// nothing else travels in them.
bool is_valid_event_name(std::string_view name);
inline constexpr std::string_view INVALID_EVENT_NAME_TEXT =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`";

// True for "<area>:<command>" names, false for the application's own.
constexpr bool is_shell_command_name(std::string_view cmd) {
  return cmd.find(':') != std::string_view::npos;
}

}  // namespace fw
