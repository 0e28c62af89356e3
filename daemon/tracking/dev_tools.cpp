#include "tracking/dev_tools.hpp"

#include "window_tracker/dev_tool_table.hpp"

namespace fw::daemon {

std::string slug(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (alnum) {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "app" : out;
}

std::optional<AppIdentity> dev_tool_identity(const std::optional<std::string>& bundle_id,
                                             std::string_view app_name, bool is_dev_tool) {
  if (!is_dev_tool) return std::nullopt;
  if (const DevTool* tool = bundle_id ? dev_tool_named(*bundle_id) : nullptr) {
    return AppIdentity{std::string(tool->key), std::string(tool->display_name),
                       std::string(tool->activity_type)};
  }
  std::string_view basis = app_name;
  if (basis.empty() && bundle_id) basis = *bundle_id;
  return AppIdentity{slug(basis), std::string(basis), "coding"};
}

}  // namespace fw::daemon
