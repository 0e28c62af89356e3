#include "app/shell_command_verdict.hpp"

#include <optional>
#include <vector>

#include "shell/shell_commands.hpp"

namespace fw {
namespace {

struct ProgramArguments {
  std::string program;
  std::vector<std::string> args;
  bool sidecar = false;
};

// The program a page asks to run; none when `args` does not name one.
std::optional<ProgramArguments> program_arguments(const nlohmann::json& args) {
  if (!args.is_object()) return std::nullopt;
  auto program = args.find("program");
  if (program == args.end() || !program->is_string()) return std::nullopt;
  ProgramArguments out;
  out.program = program->get<std::string>();
  if (auto list = args.find("args"); list != args.end() && list->is_array()) {
    for (const auto& a : *list) {
      if (a.is_string()) out.args.push_back(a.get<std::string>());
    }
  }
  if (auto sidecar = args.find("sidecar"); sidecar != args.end() && sidecar->is_boolean()) {
    out.sidecar = sidecar->get<bool>();
  }
  return out;
}

}  // namespace

ShellCommandVerdict decide_shell_command(const PermissionTable& table, std::string_view window_label,
                                         std::string_view command, const nlohmann::json& args,
                                         bool local_page) {
  ShellCommandCall call{window_label, command, local_page, nullptr};
  std::optional<ProgramArguments> program;
  ProgramRequest request;
  if (command == "shell:execute" || command == "shell:spawn") {
    program = program_arguments(args);
    if (program) {
      request = ProgramRequest{program->program, program->args, program->sidecar};
      call.program = &request;
    }
  }
  if (Result<void> allowed = table.check(call); !allowed.ok()) {
    return {ShellCommandVerdict::refused, allowed.error()};
  }
  const ShellCommand* known = find_shell_command(command);
  if (known == nullptr || !known->implemented) {
    return {ShellCommandVerdict::not_available, "Command " + std::string(command) + " is not available"};
  }
  return {ShellCommandVerdict::carry_out, ""};
}

}  // namespace fw
