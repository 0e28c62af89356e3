// The shell commands a page may call ("<area>:<command>"), once the
// permission table has allowed them: the event facility and the cheap window
// commands are carried out here, on the main thread; the plug-ins' commands
// go to the application's plug-in hook.

#include <algorithm>
#include <string>
#include <utility>

#include "commands/command_arguments.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "shell/shell_commands.hpp"
#include "util/log.hpp"

namespace fw::gtk {
namespace {

using nlohmann::json;

// The call's event name (a string argument of the allowed characters), or
// the rejection text.
Result<std::string> event_name(const PageCall& call) {
  Result<std::string> name = string_argument(call.args, call.command, "event");
  if (name.ok() && !is_valid_event_name(name.value())) {
    return fail(invalid_args_text("event", call.command, INVALID_EVENT_NAME_TEXT));
  }
  return name;
}

// The window an emit_to call names: a label, or {"label": ...}.
std::optional<std::string> target_label(const json& args) {
  auto it = args.is_object() ? args.find("target") : args.end();
  if (it == args.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_object()) {
    auto label = it->find("label");
    if (label != it->end() && label->is_string()) return label->get<std::string>();
  }
  return std::nullopt;
}

json size_json(int width, int height, int scale) {
  return {{"width", width * scale}, {"height", height * scale}};
}

json position_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

// The window's frame (decorations included) in logical pixels.
GdkRectangle outer_frame(GtkWindow* window) {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_position(window, &frame.x, &frame.y);
    gtk_window_get_size(window, &frame.width, &frame.height);
  }
  return frame;
}

// The read-only window queries; none for another command.
std::optional<json> window_query(std::string_view command, GtkWindow* window) {
  const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
  if (command == "window:is_visible") return json(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window))));
  if (command == "window:is_focused") return json(static_cast<bool>(gtk_window_is_active(window)));
  if (command == "window:is_decorated") return json(static_cast<bool>(gtk_window_get_decorated(window)));
  if (command == "window:is_resizable") return json(static_cast<bool>(gtk_window_get_resizable(window)));
  if (command == "window:title") {
    const char* title = gtk_window_get_title(window);
    return json(title != nullptr ? title : "");
  }
  if (command == "window:scale_factor") return json(scale);
  if (command == "window:inner_size") {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    return size_json(width, height, scale);
  }
  if (command == "window:inner_position") {
    int x = 0;
    int y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
      gdk_window_get_origin(gdk, &x, &y);
    } else {
      gtk_window_get_position(window, &x, &y);
    }
    return position_json(x, y, scale);
  }
  const GdkRectangle frame = outer_frame(window);
  if (command == "window:outer_size") return size_json(frame.width, frame.height, scale);
  if (command == "window:outer_position") return position_json(frame.x, frame.y, scale);
  return std::nullopt;
}

}  // namespace

void GtkShell::run_shell_command(WebWindow& window, PageCall call) {
  ShellCommandVerdict verdict{ShellCommandVerdict::refused, "Command " + call.command + " not found"};
  if (config_.decide_shell_command) {
    verdict = config_.decide_shell_command(window.label(), call.command, call.args);
  }
  if (verdict.kind != ShellCommandVerdict::carry_out) {
    call.reply->reject(verdict.text);
    return;
  }
  if (call.command.starts_with("event:")) {
    run_event_command(window, std::move(call));
  } else if (call.command.starts_with("window:")) {
    run_window_command(window, std::move(call));
  } else if (config_.plugin_command) {
    config_.plugin_command(std::move(call));
  } else {
    call.reply->reject("Command " + call.command + " is not available");
  }
}

void GtkShell::run_event_command(WebWindow& window, PageCall call) {
  Result<std::string> name = event_name(call);
  if (!name.ok()) {
    call.reply->reject(name.error());
    return;
  }
  const std::string& event = name.value();
  if (call.command == "event:listen") {
    window.subscriptions().insert(event);
  } else if (call.command == "event:unlisten") {
    window.subscriptions().erase(event);
  } else {
    auto payload = call.args.find("payload");
    std::string payload_json = payload == call.args.end() ? "null" : payload->dump();
    if (call.command == "event:emit_to") {
      std::optional<std::string> target = target_label(call.args);
      if (!target) {
        call.reply->reject(invalid_args_text("target", call.command,
                                             "command " + call.command + " missing required key target"));
        return;
      }
      deliver_event(event, payload_json, *target);
    } else {
      deliver_event(event, payload_json);
    }
  }
  call.reply->resolve("null");
}

void GtkShell::run_window_command(WebWindow& caller, PageCall call) {
  std::string label = caller.label();
  if (call.args.is_object() && call.args.contains("label")) {
    Result<std::string> named = string_argument(call.args, call.command, "label");
    if (!named.ok()) {
      call.reply->reject(named.error());
      return;
    }
    label = std::move(named.value());
  }
  WebWindow* target = find_window(label);
  if (target == nullptr || target->window() == nullptr) {
    call.reply->reject("window not found");
    return;
  }
  GtkWindow* window = target->window();
  if (std::optional<json> answer = window_query(call.command, window)) {
    call.reply->resolve(answer->dump());
    return;
  }
  // The four changes the pages may make: answered first, since closing the
  // calling window ends its page.
  call.reply->resolve("null");
  if (call.command == "window:show") {
    gtk_widget_show(GTK_WIDGET(window));
  } else if (call.command == "window:hide") {
    gtk_widget_hide(GTK_WIDGET(window));
  } else if (call.command == "window:set_focus") {
    gtk_window_present(window);
  } else if (call.command == "window:close") {
    gtk_window_close(window);
  }
}

}  // namespace fw::gtk
