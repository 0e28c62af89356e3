/*
 * Builds and consults the fixed table of which windows' pages may call which shell commands.
 * built_in_permission_table gives each listed command a grant for the popup and settings windows,
 * for local pages only, and ties the two program-running commands to a scope id whose scope allows
 * only the bundled launcher. check() goes through the command's grants in order and stops at the
 * first that allows the call. When none does, it reports the furthest step any grant reached.
 */
#include "shell/permission_table.hpp"

#include <algorithm>
#include <utility>

#include "shell/shell_commands.hpp"

namespace fw {
namespace {

// Scope ids are keys into the Scopes map. shell_plugin.cpp reads ids 1 and 2 back from this table
// for its execute and spawn scopes.
constexpr std::uint64_t EXECUTE_SCOPE = 1;
constexpr std::uint64_t SPAWN_SCOPE = 2;

// What the popup and settings windows may call, from local pages only.
constexpr std::string_view GRANTED_COMMANDS[] = {
    "app:name", "app:version", "app:identifier", "app:bundle_type", "app:shell_version",
    "app:register_listener", "app:remove_listener",
    "event:listen", "event:unlisten", "event:emit", "event:emit_to",
    "window:show", "window:hide", "window:close", "window:set_focus",
    "window:get_all_windows", "window:scale_factor", "window:inner_position",
    "window:outer_position", "window:inner_size", "window:outer_size", "window:is_fullscreen",
    "window:is_minimized", "window:is_maximized", "window:is_focused", "window:is_decorated",
    "window:is_resizable", "window:is_maximizable", "window:is_minimizable",
    "window:is_closable", "window:is_visible", "window:is_enabled", "window:is_always_on_top",
    "window:title", "window:theme", "window:current_monitor", "window:primary_monitor",
    "window:monitor_from_point", "window:available_monitors", "window:cursor_position",
    "window:internal_toggle_maximize",
    "webview:get_all_webviews", "webview:webview_position", "webview:webview_size",
    "webview:internal_toggle_devtools",
    "tray:new", "tray:get_by_id", "tray:remove_by_id", "tray:set_icon",
    "tray:set_icon_as_template", "tray:set_menu", "tray:set_tooltip", "tray:set_title",
    "tray:set_visible", "tray:set_temp_dir_path", "tray:set_show_menu_on_left_click",
    "menu:new", "menu:append", "menu:prepend", "menu:insert", "menu:remove", "menu:remove_at",
    "menu:items", "menu:get", "menu:popup", "menu:create_default", "menu:set_as_app_menu",
    "menu:set_as_window_menu", "menu:set_as_windows_menu_for_app",
    "menu:set_as_help_menu_for_app", "menu:text", "menu:set_text", "menu:is_enabled",
    "menu:set_enabled", "menu:set_accelerator", "menu:is_checked", "menu:set_checked",
    "menu:set_icon",
    "image:new", "image:from_bytes", "image:from_path", "image:rgba", "image:size",
    "path:resolve_directory", "path:resolve", "path:normalize", "path:join", "path:dirname",
    "path:extname", "path:basename", "path:is_absolute",
    "resources:close",
    "autostart:enable", "autostart:disable", "autostart:is_enabled",
    "shell:execute", "shell:spawn", "shell:stdin_write",
};

// Only these two commands get a scope. Every other grant, "shell:stdin_write" included, has no
// scope_id, so check() allows it as soon as the window and origin match.
std::optional<std::uint64_t> scope_of(std::string_view command) {
  if (command == "shell:execute") return EXECUTE_SCOPE;
  if (command == "shell:spawn") return SPAWN_SCOPE;
  return std::nullopt;
}

// The daemon's launcher, run only as the executable the bundle carries; no
// rule for its arguments.
CommandScope daemon_launcher_scope() {
  // The entry has the shape scope_entry_matches reads. The name must equal the request's program
  // exactly, and sidecar true means the request must ask for the bundled executable.
  nlohmann::json entry = nlohmann::json::object();
  entry["name"] = "binaries/ferrowatch-sidecar";
  entry["sidecar"] = true;
  return CommandScope{.allow = {std::move(entry)}, .deny = {}};
}

// A missing or non-boolean "sidecar" counts as false. So {"name":"x","sidecar":true} does not
// match a plain request to run "x", and a non-object entry matches nothing.
bool scope_entry_matches(const nlohmann::json& entry, const ProgramRequest& request) {
  if (!entry.is_object()) return false;
  const auto name = entry.find("name");
  if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>() != request.program) {
    return false;
  }
  const auto sidecar = entry.find("sidecar");
  const bool as_bundled = sidecar != entry.end() && sidecar->is_boolean() && sidecar->get<bool>();
  return as_bundled == request.bundled_executable;
}

// `why` brings its own separator, so the text reads "Command shell:spawn not allowed: no program
// given" or "Command window:show not allowed on window detail".
Error refused(std::string_view command, std::string_view why) {
  return fail("Command " + std::string(command) + " not allowed" + std::string(why));
}

}  // namespace

PermissionTable::PermissionTable(Grants grants, Scopes scopes)
    : grants_(std::move(grants)), scopes_(std::move(scopes)) {}

Result<void> PermissionTable::check(const ShellCommandCall& call) const {
  // Names without ":" are the application's own commands and pass without a table lookup.
  if (!is_shell_command_name(call.command)) return success();
  // An identifier missing from the catalogue is refused as "not found" before any grant is looked
  // at, even if the table holds a grant for it.
  if (find_shell_command(call.command) == nullptr) {
    return fail("Command " + std::string(call.command) + " not found");
  }
  const auto found = grants_.find(call.command);
  // A key with an empty grant list is refused the same way as a missing key.
  if (found == grants_.end() || found->second.empty()) {
    return refused(call.command, ": no permission grants it");
  }
  // These flags record how far any grant got. The refusal then names the latest step reached:
  // window first, then origin, then scope.
  bool window_matched = false;
  bool origin_matched = false;
  std::optional<Error> scope_refusal;
  for (const CommandGrant& grant : found->second) {
    if (std::find(grant.windows.begin(), grant.windows.end(), call.window_label) == grant.windows.end()) {
      continue;
    }
    window_matched = true;
    if (grant.local_only && !call.local_page) continue;
    origin_matched = true;
    // A grant without a scope allows the call at once. A scope refusal is kept while later grants
    // are still tried, so one passing grant is enough.
    if (!grant.scope_id) return success();
    auto scoped = check_scope(call, *grant.scope_id);
    if (scoped) return success();
    scope_refusal = std::move(scoped).take_error();
  }
  if (!window_matched) return refused(call.command, " on window " + std::string(call.window_label));
  if (!origin_matched) return refused(call.command, ": the page is not the application's own");
  // This is reached only when some grant matched both window and origin, and each such grant's
  // scope refused. So scope_refusal holds the last of those refusals.
  return std::move(*scope_refusal);
}

// A deny match wins over any allow match, and a scope id absent from scopes_ refuses like a
// non-match. For example, a plain request for "binaries/ferrowatch-sidecar" fails the built-in
// scope because that entry requires sidecar true.
Result<void> PermissionTable::check_scope(const ShellCommandCall& call, std::uint64_t scope_id) const {
  if (call.program == nullptr) return refused(call.command, ": no program given");
  const ProgramRequest& request = *call.program;
  const auto scope = scopes_.find(scope_id);
  const auto matches = [&request](const nlohmann::json& entry) { return scope_entry_matches(entry, request); };
  if (scope != scopes_.end() && std::none_of(scope->second.deny.begin(), scope->second.deny.end(), matches) &&
      std::any_of(scope->second.allow.begin(), scope->second.allow.end(), matches)) {
    return success();
  }
  return refused(call.command, ": program " + std::string(request.program) + " run as " +
                                   (request.bundled_executable ? "the bundled executable" : "a plain program") +
                                   " is outside its scope");
}

PermissionTable built_in_permission_table() {
  PermissionTable::Grants grants;
  for (const std::string_view command : GRANTED_COMMANDS) {
    // Every command in GRANTED_COMMANDS gets a grant limited to the "popup" and "settings" labels.
    // A window with any other label finds no grant and is refused on its window.
    grants[std::string(command)].push_back(
        CommandGrant{.windows = {"popup", "settings"}, .local_only = true, .scope_id = scope_of(command)});
  }
  PermissionTable::Scopes scopes;
  // Both scopes are the same single-entry launcher scope, with empty deny lists.
  scopes.emplace(EXECUTE_SCOPE, daemon_launcher_scope());
  scopes.emplace(SPAWN_SCOPE, daemon_launcher_scope());
  return PermissionTable(std::move(grants), std::move(scopes));
}

}  // namespace fw
