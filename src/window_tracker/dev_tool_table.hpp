#pragma once
// The development tools, described once: the application's verdict
// (is_dev_tool_bundle) and the daemon's key, display name and activity type
// (dev_tool_named) both read this table, so a name that makes a window a
// development tool also names the tool its time is booked under.

#include <initializer_list>
#include <span>
#include <string_view>

namespace fw {

struct DevTool {
  std::string_view key;            // short, stable name: "vscode", "kitty", "idea"
  std::string_view display_name;   // "Visual Studio Code"
  std::string_view activity_type;  // "coding" for editors and IDEs, "executing" for terminals
  // The whole names the tool's windows go by on a Linux desktop (GTK
  // application ids, desktop ids, Flatpak and Snap ids, WM_CLASS names),
  // besides the fixed identifiers that name it.
  std::initializer_list<std::string_view> identities;
};

// One of the fixed development-tool identifiers (macOS bundle identifiers),
// and the key of the tool it names; an empty key for the two that stand for
// whole families of applications (Electron's, ToDesktop's).
struct DevToolIdentifier {
  std::string_view identifier;
  std::string_view tool_key;
};

// The 16 fixed identifiers in the order in which they are tried.
std::span<const DevToolIdentifier> dev_tool_identifiers();
std::span<const DevTool> dev_tools();

// True when one of the fixed identifiers occurs anywhere inside `name`
// (byte-wise, case-sensitive substring), or when `name` is one of the
// tools' identities as a whole (ASCII letters compared without case, except
// in a name that holds a fixed identifier in another case, which only the
// identity as written matches).
bool is_dev_tool_bundle(std::string_view name);

// The tool that `name` names: the one it is an identity of (compared as
// above), else the one of the longest fixed identifier inside it that names
// a tool ("com.microsoft.VSCodeInsiders" holds "com.microsoft.VSCode" too).
// None for a name that is no development tool's, or that only Electron's or
// ToDesktop's identifier finds.
const DevTool* dev_tool_named(std::string_view name);

}  // namespace fw
