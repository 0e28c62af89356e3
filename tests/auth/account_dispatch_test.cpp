// The sign-in, settings and integration commands reached through the
// dispatcher, as the pages call them.

#include <gtest/gtest.h>

#include "commands/account_command_bodies.hpp"
#include "commands/command_harness.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

using test::rejected;
using test::resolved;
using test_support::ScopedEnv;
using test_support::TempDir;

TEST(AccountDispatch, EachSlotAnswersThroughTheBridge) {
  TempDir home;
  ScopedEnv env("HOME", home.path().string());
  test::CommandHarness h;
  AccountBackendSettings unreachable;
  unreachable.origin = "https://backend.invalid";
  h.ctx->bodies = account_command_bodies(unreachable);

  EXPECT_EQ(h.call("check_auth"), resolved(R"({"authenticated":false,"email":null})"));
  EXPECT_EQ(h.call("validate_auth"), resolved(R"({"valid":false,"email":null})"));
  EXPECT_EQ(h.call_json("login", R"({"apiKey":"FWT_x"})"),
            rejected("Invalid API key format. Must start with \"fwt_\""));
  EXPECT_EQ(h.call("get_config"), rejected("Failed to read config: No such file or directory"));
  EXPECT_EQ(h.call_json("set_config", R"({"config":{"watch_targets":{},"excluded_folders":[],
                                          "idle_timeout_minutes":-1,"debug":false}})"),
            rejected("invalid args `config` for command `set_config`: invalid value: integer `-1`, "
                     "expected u32"));
  EXPECT_EQ(h.call_json("set_config", R"({"config":{"watch_targets":{},"excluded_folders":[],
                                          "idle_timeout_minutes":1,"debug":false,"debug":true}})"),
            resolved("null"));
  EXPECT_EQ(h.call("get_config"),
            resolved(R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":true})"));
  h.with_state([](SidecarState& s) { s.running = true; });
  EXPECT_EQ(h.call("check_integrations"), resolved(R"({"vscode":false,"chrome":false,"desktop":true})"));
}

}  // namespace
}  // namespace fw
