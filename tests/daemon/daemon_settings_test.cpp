// The settings file, read at start and again whenever it changes.

#include <gtest/gtest.h>

#include "daemon_harness.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "tracking/daemon_settings.hpp"

namespace fw::daemon {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

TEST(DaemonSettings, DefaultsUntilTheFileReadsThenWhatItSays) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path().string());
  std::vector<std::string> log;
  SettingsSource source([&](std::string_view line) { log.emplace_back(line); });

  auto first = source.refresh();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, default_daemon_settings());
  EXPECT_EQ(first->tracker.idle_timeout_ms, 15 * 60000);
  EXPECT_FALSE(source.refresh());  // nothing changed, nothing said again
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Using default settings"), std::string::npos);

  daemon_test::write_settings(tmp.path(), 1, true);
  auto written = source.refresh();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->tracker.idle_timeout_ms, 60000);
  EXPECT_TRUE(written->debug);

  daemon_test::write_settings(tmp.path(), 25, false);
  EXPECT_EQ(source.refresh()->tracker.idle_timeout_ms, 25 * 60000);

  // A file the application would refuse gives the defaults again, said once.
  tmp.write(".config/ferrowatch/daemon-config.json", R"({"idle_timeout_minutes": -1})");
  EXPECT_EQ(source.refresh(), default_daemon_settings());
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace fw::daemon
