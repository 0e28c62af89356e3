#include "app/plugin_commands.hpp"

#include "commands/command_arguments.hpp"
#include "shell/shell_commands.hpp"

namespace fw {

std::optional<std::string> spawn_event_name(const nlohmann::json& args) {
  // run_plugin_command refuses a spawn whose name is not a valid event name.
  auto it = args.is_object() ? args.find("onEvent") : args.end();
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Result<std::string>> run_plugin_command(const PluginCommands& plugins, std::string_view command,
                                                      const nlohmann::json& args, ShellEventSink events) {
  if (command == "app:name") return nlohmann::json(plugins.identity.product_name).dump();
  if (command == "app:version") return nlohmann::json(plugins.identity.version).dump();
  if (command == "app:identifier") return nlohmann::json(plugins.identity.identifier).dump();
  if (auto answer = run_launch_at_login_command(command, plugins.launch_at_login)) return answer;
  if (command == SHELL_SPAWN && args.is_object() && args.contains("onEvent")) {
    const nlohmann::json& name = args["onEvent"];
    if (!name.is_string() || !is_valid_event_name(name.get_ref<const std::string&>())) {
      return fail(invalid_args_text("onEvent", command, INVALID_EVENT_NAME_TEXT));
    }
  }
  if (plugins.shell != nullptr) return plugins.shell->run(command, args, std::move(events));
  return std::nullopt;
}

}  // namespace fw
