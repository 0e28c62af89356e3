// The daemon settings record and its file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/daemon_config.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempDir;

// Success collapses to "ok" so the table only spells out error texts.
std::string outcome(const Result<DaemonConfig>& r) { return r.ok() ? "ok" : r.error(); }

// Shared closing part of the object, placed after idle_timeout_minutes.
const char* kTail = R"("excluded_folders":[],"debug":false})";

// The timeout must be an integer from 0 to 4294967295. 1e1 is read as the float 10.0 and refused,
// and a quoted number is refused. A repeated field is refused both at the top level and inside a
// target. A missing field, a wrong value type, a three-element array form and text after the
// object are refused too. Unknown keys at either level are skipped.
TEST(DaemonConfigRecord, StrictReadingFromText) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Builds an object with the given text as the idle_timeout_minutes value, between watch_targets
  // and kTail.
  auto with_timeout = [](const std::string& value) {
    return R"({"watch_targets":{},"idle_timeout_minutes":)" + value + "," + kTail;
  };
  const std::vector<Case> cases = {
      {with_timeout("0"), "ok"},
      {with_timeout("4294967295"), "ok"},
      {with_timeout("4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {with_timeout("-1"), "invalid value: integer `-1`, expected u32"},
      {with_timeout("15.5"), "invalid type: floating point `15.5`, expected u32"},
      {with_timeout("15.0"), "invalid type: floating point `15.0`, expected u32"},
      {with_timeout("1e1"), "invalid type: floating point `10.0`, expected u32"},
      {with_timeout("\"15\""), "invalid type: string \"15\", expected u32"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":15})", "missing field `debug`"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":15,"debug":false,"debug":true})",
       "duplicate field `debug`"},
      {R"({"watch_targets":{"a":{"enabled":true,"enabled":true}},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})",
       "duplicate field `enabled`"},
      {R"({"watch_targets":{"a":{}},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})",
       "missing field `enabled`"},
      {R"({"watch_targets":{"a":1},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})",
       "invalid type: integer `1`, expected struct WatchTargetConfig"},
      {R"({"watch_targets":{"a":{"enabled":1}},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":"false"})",
       "invalid type: string \"false\", expected a boolean"},
      {R"(["x"])", "invalid type: string \"x\", expected a map"},
      {R"([{},[],1])", "invalid length 3, expected struct DaemonConfig with 4 elements"},
      {"null", "invalid type: null, expected struct DaemonConfig"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false} {})",
       "trailing characters"},
      // A fifth key and a key beside `enabled` are skipped.
      {R"({"watch_targets":{"a":{"enabled":true,"colour":"red"}},"excluded_folders":["x"],
          "idle_timeout_minutes":1,"debug":true,"fifth":{"k":[1]}})", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(daemon_config_from_str(c.text)), c.expected);
  }
}

// The array form is read by position, and each target is [enabled]. Two entries with the same tool
// id are accepted, and the later one wins ({"enabled":true}), unlike a repeated field name.
// excluded_folders keeps its duplicates in order.
TEST(DaemonConfigRecord, ArrayFormsAndRepeatedToolIds) {
  auto from_array = daemon_config_from_str(R"( [{"claude-code":[true]},[],15,false] )");
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(*from_array, (DaemonConfig{{{"claude-code", {true}}}, {}, 15, false}));

  auto repeated = daemon_config_from_str(
      R"({"watch_targets":{"a":{"enabled":false},"a":{"enabled":true}},"excluded_folders":["n","n"],
          "idle_timeout_minutes":3,"debug":true})");
  ASSERT_TRUE(repeated.ok()) << repeated.error();
  EXPECT_EQ(*repeated, (DaemonConfig{{{"a", {true}}}, {"n", "n"}, 3, true}));
}

// nlohmann::json has already merged the repeated key when parsing, keeping the last value.
// daemon_config_from_value therefore sees a single debug of true and cannot refuse it. The u32
// rule still applies to a float put into the parsed value.
TEST(DaemonConfigRecord, FromAParsedValueTheLastOccurrenceWins) {
  auto parsed = nlohmann::json::parse(
      R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false,"debug":true})");
  EXPECT_TRUE(daemon_config_from_value(parsed).value().debug);
  parsed["idle_timeout_minutes"] = 15.0;
  EXPECT_EQ(daemon_config_from_value(parsed).error(), "invalid type: floating point `15.0`, expected u32");
}

// Fields are written in fixed order with two-space indentation. A quote inside a name is escaped
// as \", and there is no final newline. 4294967295 is printed in full. Text written from a
// two-target record reads back as an equal record.
TEST(DaemonConfigRecord, IndentedText) {
  const DaemonConfig one{{{"claude-code", {true}}}, {"node_modules", "a\"b"}, 15, false};
  EXPECT_EQ(daemon_config_to_string(one),
            "{\n"
            "  \"watch_targets\": {\n"
            "    \"claude-code\": {\n"
            "      \"enabled\": true\n"
            "    }\n"
            "  },\n"
            "  \"excluded_folders\": [\n"
            "    \"node_modules\",\n"
            "    \"a\\\"b\"\n"
            "  ],\n"
            "  \"idle_timeout_minutes\": 15,\n"
            "  \"debug\": false\n"
            "}");
  EXPECT_EQ(daemon_config_to_string(DaemonConfig{{}, {}, 4294967295u, true}),
            "{\n  \"watch_targets\": {},\n  \"excluded_folders\": [],\n"
            "  \"idle_timeout_minutes\": 4294967295,\n  \"debug\": true\n}");
  const DaemonConfig two{{{"claude-code", {true}}, {"codex-cli", {false}}}, {}, 1, false};
  EXPECT_EQ(daemon_config_from_str(daemon_config_to_string(two)).value(), two);
}

// The path comes from HOME. Under umask 027 a new file gets 0666 & ~027 = 0640, and the folder
// holds only that file afterwards. A missing field is a parse error, while a byte that is not
// valid UTF-8 is reported as a read error.
TEST(DaemonConfigFile, ReadAndWrite) {
  TempDir home;
  ScopedEnv env("HOME", home.path().string());
  const fs::path path = daemon_config_path().value();
  EXPECT_EQ(path, home.path() / ".config/ferrowatch/daemon-config.json");

  EXPECT_EQ(read_daemon_config(path).error(), "Failed to read config: No such file or directory");
  const DaemonConfig config{{{"codex-cli", {true}}}, {"dist"}, 20, true};
  const mode_t old_mask = ::umask(027);
  ASSERT_TRUE(write_daemon_config(path, config).ok());
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_daemon_config(path).value(), config);
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

  home.write(".config/ferrowatch/daemon-config.json",
             R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1})");
  EXPECT_EQ(read_daemon_config(path).error(), "Failed to parse config: missing field `debug`");
  home.write(".config/ferrowatch/daemon-config.json", "\xff");
  EXPECT_EQ(read_daemon_config(path).error(), "Failed to read config: stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace fw
