#pragma once
// The plug-in commands a page may call once the permission table has allowed
// them, carried out off the main thread (a program run with "shell:execute"
// blocks until it ends): the application's name, version and identifier,
// launch at login, and the shell plug-in's program commands.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/launch_at_login.hpp"
#include "shell/app_identity.hpp"
#include "shell/shell_plugin.hpp"
#include "util/result.hpp"

namespace fw {

struct PluginCommands {
  AppIdentity identity;
  LaunchAtLoginSettings launch_at_login;
  ShellPlugin* shell = nullptr;
};

// The event under which a spawned program's output and end reach the
// calling page: the call's "onEvent" text; none when it names none. A
// "shell:spawn" whose "onEvent" is no valid event name is refused.
std::optional<std::string> spawn_event_name(const nlohmann::json& args);

// The JSON answer or the error text; none for a command that is not one of
// these.
std::optional<Result<std::string>> run_plugin_command(const PluginCommands& plugins, std::string_view command,
                                                      const nlohmann::json& args, ShellEventSink events);

}  // namespace fw
