/*
 * Holds the fixed catalogue of shell and plug-in command identifiers. Each one is paired with
 * whether this shell carries it out, and the file also has a lookup by identifier and the
 * event-name check. The permission table and this catalogue are separate lists.
 * PermissionTable::check refuses an identifier missing here as "not found", and refuses one listed
 * here but granted nowhere, such as "app:hide", as not allowed. The implemented flag matters only
 * after a call is allowed, when the shell answers "not available" for a false flag. Entries
 * written with only an id take the default implemented = false.
 */
#include "shell/shell_commands.hpp"

#include <algorithm>

namespace fw {
namespace {

// Of what the table grants, this shell carries out the event facility, the
// window commands that show, hide, close or focus a window or read its state,
// the application's name, version and identifier, launch at login and the
// shell plug-in's three program commands. The rest is answered "not
// available"; the pages call none of it.
constexpr ShellCommand SHELL_COMMANDS[] = {
    // Application information and control
    {"app:name", true}, {"app:version", true}, {"app:identifier", true}, {"app:bundle_type"}, {"app:shell_version"},
    {"app:register_listener"}, {"app:remove_listener"}, {"app:hide"}, {"app:show"},
    {"app:default_window_icon"}, {"app:set_app_theme"}, {"app:set_dock_visibility"},
    {"app:fetch_data_store_identifiers"}, {"app:remove_data_store"},
    // Events
    {"event:listen", true}, {"event:unlisten", true}, {"event:emit", true}, {"event:emit_to", true},
    // Windows: visibility and focus, read-only queries, changes
    {"window:show", true}, {"window:hide", true}, {"window:close", true}, {"window:set_focus", true},
    {"window:get_all_windows"}, {"window:scale_factor", true}, {"window:inner_position", true},
    {"window:outer_position", true}, {"window:inner_size", true}, {"window:outer_size", true},
    {"window:is_fullscreen"}, {"window:is_minimized"}, {"window:is_maximized"},
    {"window:is_focused", true}, {"window:is_decorated", true}, {"window:is_resizable", true},
    {"window:is_maximizable"}, {"window:is_minimizable"}, {"window:is_closable"},
    {"window:is_visible", true}, {"window:is_enabled"}, {"window:is_always_on_top"},
    {"window:title", true}, {"window:theme"}, {"window:current_monitor"}, {"window:primary_monitor"},
    {"window:monitor_from_point"}, {"window:available_monitors"}, {"window:cursor_position"},
    {"window:internal_toggle_maximize"},
    {"window:create"}, {"window:destroy"}, {"window:set_size"}, {"window:set_min_size"},
    {"window:set_max_size"}, {"window:set_position"}, {"window:set_title"},
    {"window:set_decorations"}, {"window:set_shadow"}, {"window:set_resizable"},
    {"window:set_fullscreen"}, {"window:minimize"}, {"window:unminimize"}, {"window:maximize"},
    {"window:unmaximize"}, {"window:toggle_maximize"}, {"window:set_always_on_top"},
    {"window:set_skip_taskbar"}, {"window:center"}, {"window:start_dragging"},
    {"window:set_cursor_icon"}, {"window:set_cursor_position"}, {"window:set_cursor_visible"},
    {"window:set_icon"}, {"window:set_theme"}, {"window:set_enabled"},
    // Web views
    {"webview:get_all_webviews"}, {"webview:webview_position"}, {"webview:webview_size"},
    {"webview:internal_toggle_devtools"}, {"webview:create_webview"},
    {"webview:create_webview_window"}, {"webview:set_webview_position"},
    {"webview:set_webview_size"}, {"webview:set_webview_focus"}, {"webview:set_webview_zoom"},
    {"webview:set_webview_background_color"}, {"webview:webview_show"}, {"webview:webview_hide"},
    {"webview:webview_close"}, {"webview:reparent"}, {"webview:print"},
    {"webview:clear_all_browsing_data"},
    // Tray
    {"tray:new"}, {"tray:get_by_id"}, {"tray:remove_by_id"}, {"tray:set_icon"},
    {"tray:set_icon_as_template"}, {"tray:set_menu"}, {"tray:set_tooltip"}, {"tray:set_title"},
    {"tray:set_visible"}, {"tray:set_temp_dir_path"}, {"tray:set_show_menu_on_left_click"},
    // Menus
    {"menu:new"}, {"menu:append"}, {"menu:prepend"}, {"menu:insert"}, {"menu:remove"},
    {"menu:remove_at"}, {"menu:items"}, {"menu:get"}, {"menu:popup"}, {"menu:create_default"},
    {"menu:set_as_app_menu"}, {"menu:set_as_window_menu"}, {"menu:set_as_windows_menu_for_app"},
    {"menu:set_as_help_menu_for_app"}, {"menu:text"}, {"menu:set_text"}, {"menu:is_enabled"},
    {"menu:set_enabled"}, {"menu:set_accelerator"}, {"menu:is_checked"}, {"menu:set_checked"},
    {"menu:set_icon"},
    // Images
    {"image:new"}, {"image:from_bytes"}, {"image:from_path"}, {"image:rgba"}, {"image:size"},
    // Paths
    {"path:resolve_directory"}, {"path:resolve"}, {"path:normalize"}, {"path:join"},
    {"path:dirname"}, {"path:extname"}, {"path:basename"}, {"path:is_absolute"},
    // Resources
    {"resources:close"},
    // Launch-at-login plug-in
    {"autostart:enable", true}, {"autostart:disable", true}, {"autostart:is_enabled", true},
    // Shell plug-in
    {"shell:execute", true}, {"shell:spawn", true}, {"shell:stdin_write", true}, {"shell:kill"}, {"shell:open"},
    // Software-update plug-in
    {"updater:check"}, {"updater:download"}, {"updater:install"}, {"updater:download_and_install"},
};

}  // namespace

// The span views the static array, so it stays valid for the life of the program and keeps the
// array's order.
std::span<const ShellCommand> shell_commands() { return SHELL_COMMANDS; }

// An empty name fails, and so does any byte outside ASCII letters, digits and "-", "/", ":", "_".
// For example, "window-changed" and "app/state:1" pass, while "window changed" fails at the space
// and "événement" fails at its first non-ASCII byte.
bool is_valid_event_name(std::string_view name) {
  // The comparisons are on raw chars in explicit ranges, so the result does not depend on locale,
  // and every UTF-8 multibyte sequence is rejected.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

// A linear scan with an exact, case-sensitive comparison. "Event:listen" or "event:listen " find
// nothing. The returned pointer points into the static array and is never freed.
const ShellCommand* find_shell_command(std::string_view id) {
  // If an id appeared twice, the first entry would win. That one's implemented flag is the one the
  // shell sees.
  for (const ShellCommand& command : SHELL_COMMANDS) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

}  // namespace fw
