#include "window_tracker/active_window.hpp"

#include <nlohmann/json.hpp>

namespace fw {
namespace {

void append_json_string(std::string_view text, std::string& out) {
  // The texts are valid UTF-8 by construction (read_active_window replaces
  // invalid bytes); dump() writes non-ASCII characters as they are.
  out += nlohmann::json(text).dump();
}

}  // namespace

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
