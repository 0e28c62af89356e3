#pragma once
// The application's whole built-in configuration, made once per process by
// build_app_context before the shell's event loop starts. Nothing in it is
// read from disk or the command line. Window titles, sizes and routes, the
// tray and the application icon are set in code, not taken from here.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_identity.hpp"
#include "shell/page_assets.hpp"
#include "shell/permission_table.hpp"
#include "util/result.hpp"

namespace fw {

struct Url {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
  bool operator==(const Url&) const = default;
};

// "scheme://host:port/path" with an explicit port; the path defaults to "/".
Result<Url> parse_url(std::string_view text);

struct BuildSettings {
  Url dev_url;                       // the development server of the page sources
  std::string frontend_dist;         // the built pages, relative to the configuration
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::vector<std::string> features;
  std::vector<std::string> additional_watch_folders;
  bool remove_unused_commands = false;
};

struct WindowSettings {
  std::vector<std::string> declared_windows;  // none: the code creates every window
  bool declares_tray_icon = false;            // the tray is built in code
  bool macos_private_api = false;
  bool global_script_object = false;  // pages reach the shell through their own bridge
};

enum class PagePattern { direct, isolation };

struct AssetProtocolSettings {
  bool enabled = false;
  std::vector<std::string> allowed_paths;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool keep_page_policy_unamended = false;
  AssetProtocolSettings asset_protocol;
  bool freeze_prototype = false;
  PagePattern pattern = PagePattern::direct;
  std::vector<std::string> capabilities;  // the permission table is built separately
  std::vector<std::pair<std::string, std::string>> extra_headers;
};

struct ScreenPoint {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct DiskImageSettings {
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  ScreenPoint app_position;
  ScreenPoint applications_folder_position;
  std::optional<std::string> background;
  std::optional<ScreenPoint> window_position;
};

struct MacBundleSettings {
  std::string minimum_system_version;
  bool hardened_runtime = true;
  std::vector<std::string> frameworks;
  std::optional<std::string> signing_identity;
  std::optional<std::string> entitlements;
  std::optional<std::string> info_plist;
  DiskImageSettings disk_image;
};

struct BundleSettings {
  bool active = false;
  std::vector<std::string> icons;
  std::vector<std::string> external_executables;
  std::vector<std::string> resources;
  std::vector<std::string> file_associations;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::string> copyright;
  std::optional<std::string> licence;
  std::optional<std::string> licence_file;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  bool updater_artefacts = false;
  bool local_tools_folder = false;
  MacBundleSettings macos;
};

// Configuration entries of the plug-ins, by plug-in name.
using PluginConfig = std::map<std::string, nlohmann::json>;

struct RgbaImage {
  std::span<const unsigned char> rgba;  // rows of 8-bit RGBA pixels
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  AppIdentity identity;
  BuildSettings build;
  WindowSettings windows;
  SecuritySettings security;
  BundleSettings bundle;
  PluginConfig plugins;
  // For windows created without an icon of their own. There is no
  // application icon and no tray icon here, and no global page scripts.
  RgbaImage default_window_icon;
  PermissionTable permissions;
  PageAssets pages;
};

// Assembles the context around `pages` (start-up passes
// embedded_page_assets()). Fails only if a fixed text does not parse.
Result<AppContext> build_app_context(PageAssets pages);

}  // namespace fw
