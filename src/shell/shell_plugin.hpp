#pragma once
// The shell plug-in's program commands, carried out once the permission
// table has allowed a page's call: "shell:execute" runs a program to its
// end, "shell:spawn" starts one and reports its output and end as events,
// "shell:stdin_write" writes to a program that "shell:spawn" started. A
// program runs only when the command's scope allows it, and only as the
// executable the application carries (the daemon's launcher, next to the
// application's executable); nothing else is run. No shell is involved:
// the arguments reach the program as they are.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/permission_table.hpp"
#include "util/result.hpp"

namespace fw {

inline constexpr std::string_view SHELL_EXECUTE = "shell:execute";
inline constexpr std::string_view SHELL_SPAWN = "shell:spawn";
inline constexpr std::string_view SHELL_STDIN_WRITE = "shell:stdin_write";

// A page's program request: {"program": text, "args": [texts], "sidecar": bool}.
struct ShellProgram {
  std::string program;
  std::vector<std::string> args;
  bool sidecar = false;
};

Result<ShellProgram> read_shell_program(const nlohmann::json& args);

// The executable to run for `request`: allowed by an entry of `scope`'s
// allow list and by none of its deny list (entries {"name", "sidecar"}),
// and run as the bundled executable: the name's last component next to
// `app_executable`. Fails with
// "Program {name} is not allowed by the shell scope".
Result<std::filesystem::path> resolve_shell_program(const ShellProgram& request, const CommandScope& scope,
                                                    const std::filesystem::path& app_executable);

struct ShellPluginSettings {
  CommandScope execute_scope;
  CommandScope spawn_scope;
  // Default: the running executable (/proc/self/exe).
  std::optional<std::filesystem::path> app_executable;
};

// The scopes of the built-in permission table.
ShellPluginSettings built_in_shell_plugin_settings();

// One event of a spawned program, as JSON text:
//   {"event":"Stdout","payload":"<line>"}      (also "Stderr"; without the line feed)
//   {"event":"Terminated","payload":{"code":0,"signal":null}}
//   {"event":"Error","payload":"<text>"}
using ShellEventSink = std::function<void(std::string event_json)>;

class ShellPlugin {
 public:
  explicit ShellPlugin(ShellPluginSettings settings);
  ~ShellPlugin();
  ShellPlugin(const ShellPlugin&) = delete;
  ShellPlugin& operator=(const ShellPlugin&) = delete;

  // Blocks until the program ends: {"code":..,"signal":..,"stdout":"..","stderr":".."}.
  Result<std::string> execute(const nlohmann::json& args);
  // Answers the child's pid; its output and end arrive through `events`,
  // from a thread of the child's own.
  Result<std::string> spawn(const nlohmann::json& args, ShellEventSink events);
  // {"pid": number, "buffer": text or array of bytes}; answers null.
  Result<std::string> write_stdin(const nlohmann::json& args);

  // Any of the three by identifier; none for another command.
  std::optional<Result<std::string>> run(std::string_view command, const nlohmann::json& args,
                                         ShellEventSink events);

 private:
  struct Registry;
  Result<std::filesystem::path> program_path(const nlohmann::json& args, const CommandScope& scope,
                                             ShellProgram& request) const;

  ShellPluginSettings settings_;
  // Shared with the children's reader threads, which may outlive the plug-in.
  std::shared_ptr<Registry> registry_;
};

}  // namespace fw
