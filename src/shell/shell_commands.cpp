#include "shell/shell_commands.hpp"

namespace fw {
namespace {

// Only the two event commands are used by the pages (the popup subscribes to
// "window-changed"), so they are the ones this shell carries out.
constexpr ShellCommand SHELL_COMMANDS[] = {
    // Application information and control
    {"app:name"}, {"app:version"}, {"app:identifier"}, {"app:bundle_type"}, {"app:shell_version"},
    {"app:register_listener"}, {"app:remove_listener"}, {"app:hide"}, {"app:show"},
    {"app:default_window_icon"}, {"app:set_app_theme"}, {"app:set_dock_visibility"},
    {"app:fetch_data_store_identifiers"}, {"app:remove_data_store"},
    // Events
    {"event:listen", true}, {"event:unlisten", true}, {"event:emit"}, {"event:emit_to"},
    // Windows: visibility and focus, read-only queries, changes
    {"window:show"}, {"window:hide"}, {"window:close"}, {"window:set_focus"},
    {"window:get_all_windows"}, {"window:scale_factor"}, {"window:inner_position"},
    {"window:outer_position"}, {"window:inner_size"}, {"window:outer_size"},
    {"window:is_fullscreen"}, {"window:is_minimized"}, {"window:is_maximized"},
    {"window:is_focused"}, {"window:is_decorated"}, {"window:is_resizable"},
    {"window:is_maximizable"}, {"window:is_minimizable"}, {"window:is_closable"},
    {"window:is_visible"}, {"window:is_enabled"}, {"window:is_always_on_top"},
    {"window:title"}, {"window:theme"}, {"window:current_monitor"}, {"window:primary_monitor"},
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
    {"autostart:enable"}, {"autostart:disable"}, {"autostart:is_enabled"},
    // Shell plug-in
    {"shell:execute"}, {"shell:spawn"}, {"shell:stdin_write"}, {"shell:kill"}, {"shell:open"},
    // Software-update plug-in
    {"updater:check"}, {"updater:download"}, {"updater:install"}, {"updater:download_and_install"},
};

}  // namespace

std::span<const ShellCommand> shell_commands() { return SHELL_COMMANDS; }

const ShellCommand* find_shell_command(std::string_view id) {
  for (const ShellCommand& command : SHELL_COMMANDS) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

}  // namespace fw
