#include "commands/command_arguments.hpp"

#include "util/json_failure.hpp"

namespace fw {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

Result<nlohmann::json> argument_value(const CommandArguments& arguments, std::string_view command,
                                      std::string_view key) {
  const auto* value = std::get_if<nlohmann::json>(&arguments);
  if (value == nullptr) {
    std::string reason = "command ";
    reason.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return fail(invalid_args_text(key, command, reason));
  }
  // Any value but an object holds no keys at all.
  if (value->is_object()) {
    if (auto it = value->find(key); it != value->end()) return *it;
  }
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  return fail(invalid_args_text(key, command, reason));
}

Result<std::string> string_argument(const CommandArguments& arguments, std::string_view command,
                                    std::string_view key) {
  auto value = argument_value(arguments, command, key);
  if (!value) return std::move(value).take_error();
  if (!value->is_string()) {
    return fail(invalid_args_text(key, command, json_invalid_type(*value, "a string")));
  }
  return std::move(value->get_ref<std::string&>());
}

}  // namespace fw
