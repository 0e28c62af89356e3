// check_auth and logout over temporary home folders; logout's daemon
// restart through a real supervisor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/auth_commands.hpp"
#include "daemon_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using test_support::DaemonFixture;
using test_support::ScopedEnv;
using test_support::TempDir;

std::string outcome(const Result<std::string>& r) { return r.ok() ? r.value() : "rejected: " + r.error(); }

std::string stored(const std::string& state) { return nlohmann::json({{"auth_state", state}}).dump(); }

TEST(CheckAuth, Answers) {
  TempDir home;
  ScopedEnv env("HOME", home.path().string());
  DaemonFixture daemon;
  struct Case {
    std::optional<std::string> file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, R"({"authenticated":false,"email":null})"},
      {stored(R"({"apiKey":"k","userId":"u","email":"","authenticatedAt":"t"})"),
       R"({"authenticated":true,"email":""})"},
      {stored(R"({"apiKey":"k","userId":"u","email":"a\"b@c","authenticatedAt":"t"})"),
       R"({"authenticated":true,"email":"a\"b@c"})"},
      {stored(R"({"apiKey":"","userId":"u","email":"e","authenticatedAt":"t"})"),
       R"({"authenticated":false,"email":null})"},
      {"{}", R"({"authenticated":false,"email":null})"},
      {"[]", "rejected: Failed to parse cli.json: invalid type: sequence, expected a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("<no file>"));
    std::error_code ec;
    fs::remove(home.path() / ".config/ferrowatch/cli.json", ec);
    if (c.file) home.write(".config/ferrowatch/cli.json", *c.file);
    EXPECT_EQ(outcome(daemon.run(check_auth())), c.expected);
  }
}

class Logout : public ::testing::Test {
 protected:
  TempDir home_;
  ScopedEnv env_{"HOME", home_.path().string()};
  fs::path cli_json_ = home_.path() / ".config/ferrowatch/cli.json";

  static std::ptrdiff_t position(const std::vector<std::string>& lines, std::string_view start) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(start); });
    return it == lines.end() ? -1 : it - lines.begin();
  }
};

TEST_F(Logout, DeletesTheFileThenRestartsTheDaemonBeforeAnswering) {
  for (const bool with_file : {true, false}) {
    SCOPED_TRACE(with_file ? "with a file" : "without a file");
    DaemonFixture daemon;
    if (with_file) home_.write(".config/ferrowatch/cli.json", R"({"auth_state":"x","other":1})");
    // A save killed before its rename left the key beside the file.
    const fs::path leftover = cli_json_.parent_path() / ".cli.json.4242.17.tmp";
    home_.write(".config/ferrowatch/.cli.json.4242.17.tmp", R"({"auth_state":"key"})");
    // A sign-in of this process between writing its copy and renaming it.
    const std::string own_name = ".cli.json." + std::to_string(::getpid()) + ".9.tmp";
    home_.write(".config/ferrowatch/" + own_name, R"({"auth_state":"new"})");
    EXPECT_EQ(outcome(daemon.run(logout(daemon.supervisor(), nullptr))), "null");
    EXPECT_FALSE(fs::exists(cli_json_));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(cli_json_.parent_path() / own_name));
    fs::remove(cli_json_.parent_path() / own_name);
    // The restart had finished when the answer came.
    EXPECT_EQ(daemon.spawned(), 1u);
    EXPECT_TRUE(daemon.snapshot().running);
    const auto lines = daemon.log.lines();
    const auto logged_out = position(lines, "[ferrowatch] Logged out — deleted cli.json");
    ASSERT_GE(logged_out, 0);
    EXPECT_LT(logged_out, position(lines, "[sidecar] Spawned successfully"));
  }
  EXPECT_TRUE(fs::is_directory(cli_json_.parent_path()));
}

TEST_F(Logout, AFailedDeletionRejectsWithoutLogOrRestart) {
  DaemonFixture daemon;
  fs::create_directories(cli_json_ / "inside");
  EXPECT_EQ(outcome(daemon.run(logout(daemon.supervisor(), nullptr))),
            "rejected: Failed to delete cli.json: Is a directory");
  EXPECT_TRUE(daemon.log.matching("Logged out").empty());
  EXPECT_EQ(daemon.spawned(), 0u);
}

TEST_F(Logout, AFailedRestartIsLoggedAndLogoutStillResolves) {
  DaemonFixture no_daemon(false);
  home_.write(".config/ferrowatch/cli.json", "{}");
  EXPECT_EQ(outcome(no_daemon.run(logout(no_daemon.supervisor(), nullptr))), "null");
  EXPECT_FALSE(fs::exists(cli_json_));
  const auto failed = no_daemon.log.matching("[ferrowatch] Failed to restart sidecar after logout: ");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("Could not find a runnable sidecar"), std::string::npos) << failed[0];
}

}  // namespace
}  // namespace fw
