#pragma once
// What the bridge does with a page's call of a shell or plug-in command
// ("<area>:<command>"): carry it out, answer that this shell does not carry
// it out, or reject it with the permission table's reason.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/permission_table.hpp"

namespace fw {

struct ShellCommandVerdict {
  enum Kind { carry_out, not_available, refused } kind = refused;
  std::string text;  // the rejection text unless carry_out
};

// `local_page`: the calling view's page is on the application's own origin.
// For "shell:execute" and "shell:spawn" the program request is taken from
// `args` ({program, args, sidecar}) for the table's scope check.
ShellCommandVerdict decide_shell_command(const PermissionTable& table, std::string_view window_label,
                                         std::string_view command, const nlohmann::json& args,
                                         bool local_page);

}  // namespace fw
