/*
 * Tests the built-in permission table, which decides whether a window may run a shell command. A
 * check takes a window label, a command name, whether the page is the application's own, and an
 * optional program request, and returns either success or a refusal text. A row table fixes the
 * exact refusal for each case. The other tests check that the application's own commands bypass
 * the table, the shape of every grant and of both shell scopes, that a deny entry outweighs an
 * allow entry, that any one of several grants suffices, and that every implemented catalogue
 * command is granted.
 */
#include "shell/permission_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/shell_commands.hpp"

namespace fw {
namespace {

const PermissionTable& table() {
  // A function-local static builds the table once, on first use, and all tests share it.
  static const PermissionTable built_in = built_in_permission_table();
  return built_in;
}

// The last field selects running as the bundled executable (true) or as a plain program (false),
// as the refusal texts word it.
const ProgramRequest SIDECAR{"binaries/ferrowatch-sidecar", {}, true};
const ProgramRequest SIDECAR_AS_PLAIN_PROGRAM{"binaries/ferrowatch-sidecar", {}, false};
const ProgramRequest SHELL{"/bin/sh", {}, true};
const std::vector<std::string> ANY_ARGS = {"--anything", "goes"};
// Allowed in the rows, so scope matching ignores the arguments.
const ProgramRequest SIDECAR_WITH_ARGS{"binaries/ferrowatch-sidecar", ANY_ARGS, true};

struct Row {
  const char* window;
  const char* command;
  bool local;
  const ProgramRequest* program;
  // Exact expected text; nullptr means the check must succeed.
  const char* refusal;  // nullptr: allowed
};

// Window label, command, whether the page is the application's own, program.
const Row ROWS[] = {
    // The popup's subscription to "window-changed", and the detail window's would-be one.
    {"popup", "event:listen", true, nullptr, nullptr},
    {"popup", "event:unlisten", true, nullptr, nullptr},
    {"settings", "event:listen", true, nullptr, nullptr},
    {"detail", "event:listen", true, nullptr, "Command event:listen not allowed on window detail"},
    {"detail", "event:unlisten", true, nullptr, "Command event:unlisten not allowed on window detail"},
    // Labels match exactly.
    {"Popup", "event:listen", true, nullptr, "Command event:listen not allowed on window Popup"},
    {"popup2", "event:listen", true, nullptr, "Command event:listen not allowed on window popup2"},
    {"", "event:listen", true, nullptr, "Command event:listen not allowed on window "},
    // Pages from elsewhere get nothing of the table.
    {"popup", "event:listen", false, nullptr,
     "Command event:listen not allowed: the page is not the application's own"},
    {"settings", "window:show", false, nullptr,
     "Command window:show not allowed: the page is not the application's own"},
    // Show, hide, close and focus are allowed; resizing and moving are not.
    {"popup", "window:show", true, nullptr, nullptr},
    {"popup", "window:hide", true, nullptr, nullptr},
    {"settings", "window:close", true, nullptr, nullptr},
    {"settings", "window:set_focus", true, nullptr, nullptr},
    {"popup", "window:is_visible", true, nullptr, nullptr},
    {"popup", "window:set_size", true, nullptr, "Command window:set_size not allowed: no permission grants it"},
    {"settings", "window:set_position", true, nullptr,
     "Command window:set_position not allowed: no permission grants it"},
    {"popup", "window:create", true, nullptr, "Command window:create not allowed: no permission grants it"},
    {"popup", "webview:set_webview_zoom", true, nullptr,
     "Command webview:set_webview_zoom not allowed: no permission grants it"},
    {"popup", "app:hide", true, nullptr, "Command app:hide not allowed: no permission grants it"},
    {"detail", "window:show", true, nullptr, "Command window:show not allowed on window detail"},
    // Launch at login, paths, tray.
    {"settings", "autostart:is_enabled", true, nullptr, nullptr},
    {"popup", "path:join", true, nullptr, nullptr},
    {"popup", "tray:set_tooltip", true, nullptr, nullptr},
    // The shell plug-in: only the daemon's launcher, only as the bundled executable.
    {"popup", "shell:spawn", true, &SIDECAR, nullptr},
    {"settings", "shell:execute", true, &SIDECAR, nullptr},
    {"popup", "shell:spawn", true, &SIDECAR_WITH_ARGS, nullptr},
    {"popup", "shell:spawn", true, &SIDECAR_AS_PLAIN_PROGRAM,
     "Command shell:spawn not allowed: program binaries/ferrowatch-sidecar run as a plain program is "
     "outside its scope"},
    {"settings", "shell:execute", true, &SHELL,
     "Command shell:execute not allowed: program /bin/sh run as the bundled executable is outside its scope"},
    {"popup", "shell:spawn", true, nullptr, "Command shell:spawn not allowed: no program given"},
    {"detail", "shell:spawn", true, &SIDECAR, "Command shell:spawn not allowed on window detail"},
    {"popup", "shell:spawn", false, &SIDECAR,
     "Command shell:spawn not allowed: the page is not the application's own"},
    {"popup", "shell:stdin_write", true, nullptr, nullptr},
    {"popup", "shell:kill", true, nullptr, "Command shell:kill not allowed: no permission grants it"},
    // Links go through the application's own open_url, never the shell's opener.
    {"popup", "shell:open", true, nullptr, "Command shell:open not allowed: no permission grants it"},
    {"detail", "shell:open", true, nullptr, "Command shell:open not allowed: no permission grants it"},
    {"settings", "updater:check", true, nullptr, "Command updater:check not allowed: no permission grants it"},
    // No such shell command at all.
    {"popup", "window:fly", true, nullptr, "Command window:fly not found"},
    {"popup", "event:", true, nullptr, "Command event: not found"},
};

// The rows fix which refusal wins: an unknown name gives "not found", a known name with no grant
// gives "no permission grants it" even on detail, a granted command on an ungranted window names
// the window, and shell:spawn without a program gives "no program given".
TEST(PermissionTableTest, DecisionsByWindowCommandAndOrigin) {
  for (const Row& row : ROWS) {
    // " R" marks a row for a page that is not the application's own.
    SCOPED_TRACE(std::string(row.window) + " " + row.command + (row.local ? "" : " R"));
    const auto decision = table().check({row.window, row.command, row.local, row.program});
    if (row.refusal == nullptr) {
      EXPECT_TRUE(decision.ok()) << decision.error();
    } else {
      // ASSERT keeps error() from being read on a successful result.
      ASSERT_FALSE(decision.ok());
      EXPECT_EQ(decision.error(), row.refusal);
    }
  }
}

TEST(PermissionTableTest, TheApplicationsOwnCommandsAreNotChecked) {
  const char* const commands[] = {
      "check_auth",      "check_for_updates", "check_integrations",  "get_active_stream_summaries",
      "get_active_window", "get_config",      "get_day_activity",    "get_sessions_with_blocks",
      "get_status",      "get_today_stats",   "login",               "logout",
      "open_dashboard",  "open_detail",       "open_settings",       "open_url",
      "pause_tracking",  "quit_app",          "resume_tracking",     "set_config",
      "validate_auth"};
  // Pins the list at 21 names, so a dropped or added name shows up here.
  ASSERT_EQ(std::size(commands), 21u);
  EXPECT_FALSE(table().checks_app_commands());
  for (const char* command : commands) {
    for (const char* window : {"popup", "settings", "detail"}) {
      for (const bool local : {true, false}) {
        SCOPED_TRACE(std::string(window) + " " + command);
        EXPECT_FALSE(is_shell_command_name(command));
        // Each of these must pass for every window, including detail, and for foreign pages, with
        // no program given.
        EXPECT_TRUE(table().check({window, command, local, nullptr}).ok());
      }
    }
  }
}

TEST(PermissionTableTest, EveryGrantIsForThePopupAndSettingsLocalPages) {
  // The count is of granted command names, the keys of the grants map.
  EXPECT_EQ(table().grants().size(), 98u);
  for (const auto& [command, grants] : table().grants()) {
    SCOPED_TRACE(command);
    // A grant for a name outside the catalogue fails here.
    EXPECT_NE(find_shell_command(command), nullptr) << "granted but not a shell command";
    ASSERT_FALSE(grants.empty());
    for (const CommandGrant& grant : grants) {
      // Vector equality is order-sensitive, so the windows must be exactly popup then settings.
      EXPECT_EQ(grant.windows, (std::vector<std::string>{"popup", "settings"}));
      EXPECT_TRUE(grant.local_only);
      // Only shell:execute (scope 1) and shell:spawn (scope 2) carry a program scope; every other
      // grant has none.
      const std::optional<std::uint64_t> scope =
          command == "shell:execute" ? std::optional<std::uint64_t>(1)
          : command == "shell:spawn" ? std::optional<std::uint64_t>(2)
                                     : std::nullopt;
      EXPECT_EQ(grant.scope_id, scope);
    }
  }
}

TEST(PermissionTableTest, BothShellScopesAllowOnlyTheDaemonLauncher) {
  ASSERT_EQ(table().scopes().size(), 2u);
  // at() throws for a missing id, and gtest reports that as a failure.
  for (const std::uint64_t id : {1u, 2u}) {
    SCOPED_TRACE(id);
    const CommandScope& scope = table().scopes().at(id);
    ASSERT_EQ(scope.allow.size(), 1u);
    // dump writes compact JSON with keys in ascending order, so the text comparison is stable.
    EXPECT_EQ(scope.allow[0].dump(), R"({"name":"binaries/ferrowatch-sidecar","sidecar":true})");
    EXPECT_TRUE(scope.deny.empty());
  }
}

TEST(PermissionTableTest, ADenyEntryOutweighsAnAllowEntry) {
  const nlohmann::json entry = {{"name", "binaries/ferrowatch-sidecar"}, {"sidecar", true}};
  PermissionTable::Grants grants;
  // Fields in order: windows, local_only, scope id.
  grants["shell:spawn"].push_back(CommandGrant{{"popup"}, true, 7});
  PermissionTable::Scopes scopes;
  // The same entry is in both the allow list and the deny list of scope 7.
  scopes[7] = CommandScope{{entry}, {entry}};
  const PermissionTable denying(std::move(grants), std::move(scopes));
  EXPECT_FALSE(denying.check({"popup", "shell:spawn", true, &SIDECAR}).ok());
}

TEST(PermissionTableTest, ACommandWithTwoGrantsIsAllowedByEither) {
  PermissionTable::Grants grants;
  grants["window:show"] = {CommandGrant{{"popup"}, true, std::nullopt},
                           CommandGrant{{"detail"}, false, std::nullopt}};
  const PermissionTable two(std::move(grants), {});
  EXPECT_TRUE(two.check({"popup", "window:show", true, nullptr}).ok());
  EXPECT_TRUE(two.check({"detail", "window:show", false, nullptr}).ok());
  // Grants are not merged: the popup grant is local-only and the second grant does not name popup,
  // so this fails.
  EXPECT_FALSE(two.check({"popup", "window:show", false, nullptr}).ok());
  // settings appears in neither grant.
  EXPECT_FALSE(two.check({"settings", "window:show", true, nullptr}).ok());
}

TEST(ShellCommandsTest, TheCatalogueNamesEachCommandOnceAndCarriesOutOnlyGrantedOnes) {
  // A fresh copy, built separately from the shared static table.
  const PermissionTable table = built_in_permission_table();
  std::set<std::string_view> ids;
  const ProgramRequest sidecar{"binaries/ferrowatch-sidecar", {}, true};
  for (const ShellCommand& command : shell_commands()) {
    // insert reports false on a duplicate id.
    EXPECT_TRUE(ids.insert(command.id).second) << "twice: " << command.id;
    EXPECT_TRUE(is_shell_command_name(command.id)) << command.id;
    // Carrying out a command that no window may call would be dead code at
    // best and a hole at worst.
    if (command.implemented) {
      // The sidecar request lets the scoped spawn and execute commands pass their program check.
      EXPECT_TRUE(table.check({"popup", command.id, true, &sidecar}).ok()) << command.id;
    }
  }
  // The pages subscribe with these two; both must be carried out.
  EXPECT_TRUE(find_shell_command("event:listen")->implemented);
  EXPECT_TRUE(find_shell_command("event:unlisten")->implemented);
  // get_status is one of the application's own commands, so the shell catalogue does not hold it.
  EXPECT_EQ(find_shell_command("get_status"), nullptr);
}

}  // namespace
}  // namespace fw
