#include "shell/app_context.hpp"

#include <charconv>

#include "shell/embedded_images.hpp"

namespace fw {
namespace {

// The page sources' development server: plain HTTP on the loopback interface.
constexpr std::string_view DEV_URL = "http://127.0.0.1:1420/";

Error bad_url(std::string_view text, std::string_view why) {
  return fail("Invalid URL " + std::string(text) + ": " + std::string(why));
}

BuildSettings build_settings(Url dev_url) {
  return BuildSettings{
      .dev_url = std::move(dev_url),
      .frontend_dist = "../dist",
      .before_dev_command = std::nullopt,
      .before_build_command = std::nullopt,
      .before_bundle_command = std::nullopt,
      .features = {},
      .additional_watch_folders = {},
      .remove_unused_commands = false,
  };
}

BundleSettings bundle_settings() {
  BundleSettings bundle;
  bundle.active = true;
  bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"};
  bundle.external_executables = {"binaries/ferrowatch-sidecar"};
  bundle.updater_artefacts = false;
  bundle.local_tools_folder = false;
  bundle.macos = MacBundleSettings{
      .minimum_system_version = "10.13",
      .hardened_runtime = true,
      .frameworks = {},
      .signing_identity = std::nullopt,
      .entitlements = std::nullopt,
      .info_plist = std::nullopt,
      .disk_image = DiskImageSettings{.window_width = 660,
                                      .window_height = 400,
                                      .app_position = {180, 170},
                                      .applications_folder_position = {480, 170},
                                      .background = std::nullopt,
                                      .window_position = std::nullopt},
  };
  return bundle;
}

}  // namespace

Result<Url> parse_url(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0 ||
      text.substr(0, scheme_end).find_first_not_of("abcdefghijklmnopqrstuvwxyz+.-") != std::string_view::npos) {
    return bad_url(text, "no scheme");
  }
  Url url;
  url.scheme = std::string(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 3);
  const std::size_t path_start = rest.find('/');
  const std::string_view authority = rest.substr(0, path_start);
  url.path = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));

  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return bad_url(text, "no host and port");
  url.host = std::string(authority.substr(0, colon));
  const std::string_view port = authority.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
    return bad_url(text, "bad port");
  }
  url.port = static_cast<std::uint16_t>(value);
  return url;
}

Result<AppContext> build_app_context(PageAssets pages) {
  auto identity = make_app_identity();
  if (!identity) return std::move(identity).take_error();
  auto dev_url = parse_url(DEV_URL);
  if (!dev_url) return std::move(dev_url).take_error();

  return AppContext{
      .identity = std::move(identity.value()),
      .build = build_settings(std::move(dev_url.value())),
      .windows = WindowSettings{},
      .security = SecuritySettings{},
      .bundle = bundle_settings(),
      .plugins = {},
      .default_window_icon = RgbaImage{.rgba = DEFAULT_WINDOW_ICON_RGBA,
                                       .width = DEFAULT_WINDOW_ICON_SIZE,
                                       .height = DEFAULT_WINDOW_ICON_SIZE},
      .permissions = built_in_permission_table(),
      .pages = pages,
  };
}

}  // namespace fw
