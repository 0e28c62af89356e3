#include "shell/app_context.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/embedded_images.hpp"

namespace fw {
namespace {

const AppContext& context() {
  static const AppContext built = [] {
    auto made = build_app_context(embedded_page_assets());
    if (!made) throw std::runtime_error(made.error());
    return std::move(made).value();
  }();
  return built;
}

TEST(AppContextTest, Identity) {
  const AppIdentity& id = context().identity;
  EXPECT_EQ(id.product_name, "Ferrowatch");
  EXPECT_EQ(id.version, "1.4.21");
  EXPECT_EQ(id.semantic_version, (SemanticVersion{1, 4, 21, "", ""}));
  EXPECT_EQ(id.identifier, "com.ferrowatch.desktop");
  EXPECT_EQ(id.package_name, id.product_name);
  EXPECT_EQ(id.authors, "Ferrowatch");
  EXPECT_EQ(id.description, "Ferrowatch Desktop - AI coding time tracker");
  EXPECT_EQ(id.build_unit_name, "ferrowatch");
}

TEST(AppContextTest, NoWindowOrTrayIsDeclaredAndPagesGetNoShellGlobal) {
  const WindowSettings& windows = context().windows;
  EXPECT_TRUE(windows.declared_windows.empty());
  EXPECT_FALSE(windows.declares_tray_icon);
  EXPECT_FALSE(windows.macos_private_api);
  EXPECT_FALSE(windows.global_script_object);
}

TEST(AppContextTest, NoPolicyIsAddedAndNoLocalFileCanBeRead) {
  const SecuritySettings& security = context().security;
  EXPECT_EQ(security.content_security_policy, std::nullopt);
  EXPECT_EQ(security.dev_content_security_policy, std::nullopt);
  EXPECT_FALSE(security.keep_page_policy_unamended);
  EXPECT_FALSE(security.asset_protocol.enabled);
  EXPECT_TRUE(security.asset_protocol.allowed_paths.empty());
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_EQ(security.pattern, PagePattern::direct);
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_TRUE(security.extra_headers.empty());
}

TEST(AppContextTest, BuildSettings) {
  const BuildSettings& build = context().build;
  EXPECT_EQ(build.dev_url, (Url{"http", "127.0.0.1", 1420, "/"}));
  EXPECT_EQ(build.frontend_dist, "../dist");
  EXPECT_FALSE(build.before_dev_command || build.before_build_command || build.before_bundle_command);
  EXPECT_TRUE(build.features.empty());
  EXPECT_TRUE(build.additional_watch_folders.empty());
  EXPECT_FALSE(build.remove_unused_commands);
}

TEST(AppContextTest, BundleSettings) {
  const BundleSettings& bundle = context().bundle;
  EXPECT_TRUE(bundle.active);
  EXPECT_EQ(bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(bundle.external_executables, std::vector<std::string>{"binaries/ferrowatch-sidecar"});
  EXPECT_TRUE(bundle.resources.empty());
  EXPECT_TRUE(bundle.file_associations.empty());
  EXPECT_FALSE(bundle.publisher || bundle.homepage || bundle.copyright || bundle.licence || bundle.licence_file ||
               bundle.category || bundle.short_description || bundle.long_description);
  EXPECT_FALSE(bundle.updater_artefacts);
  EXPECT_FALSE(bundle.local_tools_folder);
  EXPECT_EQ(bundle.macos.minimum_system_version, "10.13");
  EXPECT_TRUE(bundle.macos.hardened_runtime);
  const DiskImageSettings& dmg = bundle.macos.disk_image;
  EXPECT_EQ(dmg.window_width, 660u);
  EXPECT_EQ(dmg.window_height, 400u);
  EXPECT_EQ(dmg.app_position, (ScreenPoint{180, 170}));
  EXPECT_EQ(dmg.applications_folder_position, (ScreenPoint{480, 170}));
  EXPECT_FALSE(dmg.background || dmg.window_position);
}

TEST(AppContextTest, PluginsHaveNoConfiguration) { EXPECT_TRUE(context().plugins.empty()); }

TEST(AppContextTest, CarriesTheWindowIconTheTableAndTheGivenPages) {
  const RgbaImage& icon = context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.data(), DEFAULT_WINDOW_ICON_RGBA.data());
  EXPECT_EQ(icon.rgba.size(), 4096u);

  EXPECT_TRUE(context().permissions.check({"popup", "event:listen", true, nullptr}).ok());
  EXPECT_FALSE(context().permissions.check({"detail", "event:listen", true, nullptr}).ok());

  EXPECT_EQ(context().pages.find("/index.html"), embedded_page_assets().find("/index.html"));
  EXPECT_EQ(context().pages.global_script_hashes().data(), embedded_page_assets().global_script_hashes().data());
}

TEST(SemanticVersionTest, ParsesAndRefuses) {
  struct Case {
    const char* text;
    std::optional<SemanticVersion> expected;
  };
  const Case cases[] = {
      {"1.4.21", SemanticVersion{1, 4, 21, "", ""}},
      {"0.0.0", SemanticVersion{0, 0, 0, "", ""}},
      {"10.20.30-rc.1", SemanticVersion{10, 20, 30, "rc.1", ""}},
      {"1.0.0+build-5.x", SemanticVersion{1, 0, 0, "", "build-5.x"}},
      {"1.0.0-alpha-2.0+001", SemanticVersion{1, 0, 0, "alpha-2.0", "001"}},
      {"18446744073709551615.0.0", SemanticVersion{18446744073709551615u, 0, 0, "", ""}},
      {"", std::nullopt},
      {"1.4", std::nullopt},
      {"1.4.21.0", std::nullopt},
      {"01.4.21", std::nullopt},
      {"1.4.x", std::nullopt},
      {"1..21", std::nullopt},
      {"-1.4.21", std::nullopt},
      {" 1.4.21", std::nullopt},
      {"+1.4.21", std::nullopt},
      {"1.4.21-", std::nullopt},
      {"1.4.21+", std::nullopt},
      {"1.4.21-01", std::nullopt},
      {"1.4.21-a..b", std::nullopt},
      {"1.4.21-a_b", std::nullopt},
      {"18446744073709551616.0.0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_semantic_version(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      EXPECT_EQ(parsed.value(), *c.expected);
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().rfind("Invalid version " + std::string(c.text) + ":", 0), 0u) << parsed.error();
    }
  }
}

TEST(UrlTest, ParsesAndRefuses) {
  struct Case {
    const char* text;
    std::optional<Url> expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1420/", Url{"http", "127.0.0.1", 1420, "/"}},
      {"http://localhost:1420", Url{"http", "localhost", 1420, "/"}},
      {"https://[::1]:8443/a/b", Url{"https", "[::1]", 8443, "/a/b"}},
      {"127.0.0.1:1420/", std::nullopt},
      {"http://127.0.0.1/", std::nullopt},
      {"http://:1420/", std::nullopt},
      {"http://127.0.0.1:0/", std::nullopt},
      {"http://127.0.0.1:65536/", std::nullopt},
      {"http://127.0.0.1:14x0/", std::nullopt},
      {"HTTP://127.0.0.1:1420/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_url(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      EXPECT_EQ(parsed.value(), *c.expected);
    } else {
      EXPECT_FALSE(parsed.ok());
    }
  }
}

}  // namespace
}  // namespace fw
