#include "window_tracker/active_window.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace fw {
namespace {

// Tried in this order; the first one found inside the bundle identifier
// decides. The list is fixed: the daemon relies on the same set.
constexpr std::array<std::string_view, 16> dev_tool_identifiers = {
    "com.microsoft.VSCode",   "com.microsoft.VSCodeInsiders", "dev.zed.Zed",
    "com.sublimetext.4",      "com.jetbrains.intellij",       "com.jetbrains.WebStorm",
    "com.jetbrains.pycharm",  "com.jetbrains.goland",         "com.jetbrains.CLion",
    "com.jetbrains.rustrover", "com.apple.dt.Xcode",          "com.googlecode.iterm2",
    "com.apple.Terminal",     "dev.warp.Warp-Stable",         "com.github.Electron",
    "com.todesktop",
};

void append_json_string(std::string_view text, std::string& out) {
  // The texts are valid UTF-8 by construction (read_active_window replaces
  // invalid bytes); dump() writes non-ASCII characters as they are.
  out += nlohmann::json(text).dump();
}

}  // namespace

bool is_dev_tool_bundle(std::string_view bundle_id) {
  for (std::string_view id : dev_tool_identifiers) {
    if (bundle_id.find(id) != std::string_view::npos) return true;
  }
  return false;
}

void serialize_active_window(const ActiveWindow& window, std::string& out) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  out += "{\"app_name\":";
  append_json_string(window.app_name, out);
  out += ",\"bundle_id\":";
  if (window.bundle_id) {
    append_json_string(*window.bundle_id, out);
  } else {
    out += "null";
  }
  out += ",\"is_ide\":";
  out += flag(window.is_ide);
  out += ",\"is_dev_tool\":";
  out += flag(window.is_dev_tool);
  out += ",\"is_idle\":";
  out += flag(window.is_idle);
  out += '}';
}

std::string serialize_active_window(const ActiveWindow& window) {
  std::string out;
  serialize_active_window(window, out);
  return out;
}

}  // namespace fw
