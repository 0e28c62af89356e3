#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell_command_verdict.hpp"
#include "shell/permission_table.hpp"

namespace fw {
namespace {

using nlohmann::json;
using V = ShellCommandVerdict;

TEST(ShellCommandVerdictTest, TableDecidesAndOnlyTheEventCommandsAreCarriedOut) {
  struct Row {
    const char* label;
    const char* command;
    json args;
    bool local;
    V::Kind kind;
    std::string text;
  };
  const json sidecar = {{"program", "binaries/ferrowatch-sidecar"}, {"sidecar", true}};
  const std::vector<Row> rows = {
      {"popup", "event:listen", {{"event", "window-changed"}}, true, V::carry_out, ""},
      {"settings", "event:unlisten", {{"event", "window-changed"}}, true, V::carry_out, ""},
      {"detail", "event:listen", {{"event", "window-changed"}}, true, V::refused,
       "Command event:listen not allowed on window detail"},
      {"popup", "event:listen", {{"event", "window-changed"}}, false, V::refused,
       "Command event:listen not allowed: the page is not the application's own"},
      {"popup", "window:show", json::object(), true, V::carry_out, ""},
      {"settings", "window:get_all_windows", json::object(), true, V::not_available,
       "Command window:get_all_windows is not available"},
      {"popup", "window:set_size", json::object(), true, V::refused,
       "Command window:set_size not allowed: no permission grants it"},
      {"popup", "shell:open", json::object(), true, V::refused,
       "Command shell:open not allowed: no permission grants it"},
      {"popup", "shell:spawn", sidecar, true, V::carry_out, ""},
      {"popup", "shell:spawn", {{"program", "/bin/sh"}, {"sidecar", false}}, true, V::refused,
       "Command shell:spawn not allowed: program /bin/sh run as a plain program is outside its scope"},
      {"popup", "shell:execute", json::object(), true, V::refused,
       "Command shell:execute not allowed: no program given"},
      {"popup", "no:such", json::object(), true, V::refused, "Command no:such not found"},
  };
  const PermissionTable table = built_in_permission_table();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.label) + " " + row.command);
    const V verdict = decide_shell_command(table, row.label, row.command, row.args, row.local);
    EXPECT_EQ(verdict.kind, row.kind);
    EXPECT_EQ(verdict.text, row.text);
  }
}

}  // namespace
}  // namespace fw
