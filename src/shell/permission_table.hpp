#pragma once
// Which shell and plug-in commands (shell_commands.hpp) the pages of which
// window may call. Fixed when the application is built; a decision needs
// nothing beyond the table.
//
// How the shell uses it, for every message a page posts ({cmd, args}):
//   1. `cmd` without ":" is one of the application's own commands: it goes to
//      the command dispatcher unchecked (check() allows it), from every window.
//   2. Otherwise `cmd` is the command's identifier, e.g. the bridge's
//      "event:listen" / "event:unlisten" with args {event}. The shell calls
//      check() with the calling view's window label, the identifier, whether
//      the view's current page is on the application's own origin, and for
//      "shell:execute" / "shell:spawn" the program request taken from args
//      ({program, args, sidecar}). A refusal rejects the page's call with
//      the reason and nothing is carried out.
//   3. When allowed but find_shell_command(cmd)->implemented is false, the
//      shell answers that the command is not available here.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace fw {

struct CommandGrant {
  std::vector<std::string> windows;  // exact window labels, no wildcards
  bool local_only = true;            // only the application's own pages
  std::optional<std::uint64_t> scope_id;
};

// Allow and deny lists handed to a scoped command. For the shell plug-in an
// entry is {"name": <program>, "sidecar": <run as the bundled executable>}.
struct CommandScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// A program that a page asks the shell plug-in to run.
struct ProgramRequest {
  std::string_view program;            // as the page names it
  std::span<const std::string> args;   // no scope of ours restricts them
  bool bundled_executable = false;     // run as the executable the bundle carries
};

struct ShellCommandCall {
  std::string_view window_label;
  std::string_view command;  // identifier, e.g. "event:listen"
  bool local_page = false;   // the page is on the application's own origin
  const ProgramRequest* program = nullptr;  // for "shell:execute" and "shell:spawn"
};

class PermissionTable {
 public:
  using Grants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;
  using Scopes = std::map<std::uint64_t, CommandScope>;

  PermissionTable() = default;
  PermissionTable(Grants grants, Scopes scopes);

  // Allowed, or refused with the reason as the page's error text:
  //   "Command {cmd} not found"
  //   "Command {cmd} not allowed: no permission grants it"
  //   "Command {cmd} not allowed on window {label}"
  //   "Command {cmd} not allowed: the page is not the application's own"
  //   "Command {cmd} not allowed: no program given"
  //   "Command {cmd} not allowed: program {name} run as {how} is outside its scope"
  Result<void> check(const ShellCommandCall& call) const;

  const Grants& grants() const { return grants_; }
  const Scopes& scopes() const { return scopes_; }
  // The application's own commands are never put under the table. There are
  // no denials and no global scopes either.
  bool checks_app_commands() const { return false; }

 private:
  Result<void> check_scope(const ShellCommandCall& call, std::uint64_t scope_id) const;

  Grants grants_;
  Scopes scopes_;
};

// The table of this application: the popup and settings windows' local pages
// get the commands listed in permission_table.cpp; the detail window, and
// every page from elsewhere, gets none.
PermissionTable built_in_permission_table();

}  // namespace fw
