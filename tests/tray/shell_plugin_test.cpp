// The shell plug-in's program commands with a script standing in for the
// daemon's launcher next to a pretend application executable.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "runtime/process_hygiene.hpp"
#include "shell/shell_plugin.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

using nlohmann::json;
using test_support::eventually;
using test_support::TempDir;

// Each test gets a TempDir whose bin folder holds the executable launcher script and one other
// script. app_executable names bin/ferrowatch beside them, which is never created, and the bundled
// binaries/ names resolve into that folder.
class ShellPluginTest : public ::testing::Test {
 protected:
  ShellPluginTest() {
    prepare_process();
    // The script prints its arguments to stdout and a fixed line to stderr. Given read-one, it
    // echoes one line read from stdin. It always exits with 3, so the tests see a non-zero code.
    dir_.write("bin/ferrowatch-sidecar",
               "#!/bin/sh\n"
               "echo \"out $*\"\n"
               "echo 'err line' >&2\n"
               "if [ \"$1\" = read-one ]; then IFS= read -r l; echo \"got $l\"; fi\n"
               "exit 3\n",
               true);
    dir_.write("bin/other", "#!/bin/sh\necho other\n", true);
    settings_ = built_in_shell_plugin_settings();
    settings_.app_executable = dir_.path() / "bin/ferrowatch";
  }
  // A request for the bundled launcher with sidecar set, the one form the scope admits.
  static json launcher(json args = json::array()) {
    return {{"program", "binaries/ferrowatch-sidecar"}, {"args", std::move(args)}, {"sidecar", true}};
  }

  TempDir dir_;
  ShellPluginSettings settings_;
};

TEST_F(ShellPluginTest, OnlyTheBundledLauncherRuns) {
  const auto exe = dir_.path() / "bin/ferrowatch";
  struct Row {
    const char* program;
    bool sidecar;
    bool allowed;
  };
  // Only binaries/ferrowatch-sidecar with sidecar true resolves, to the script beside the
  // executable. A bare name, another bundled name, an absolute path, sidecar false or a path
  // through .. is refused with the same message.
  const Row rows[] = {
      {"binaries/ferrowatch-sidecar", true, true},
      {"binaries/ferrowatch-sidecar", false, false},  // the same name run another way
      {"ferrowatch-sidecar", true, false},
      {"binaries/other", true, false},
      {"/bin/sh", false, false},
      {"/bin/sh", true, false},
      {"binaries/../ferrowatch-sidecar", true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.program);
    auto path = resolve_shell_program({r.program, {}, r.sidecar}, settings_.execute_scope, exe);
    ASSERT_EQ(path.ok(), r.allowed);
    if (r.allowed) {
      EXPECT_EQ(*path, dir_.path() / "bin/ferrowatch-sidecar");
    } else {
      EXPECT_EQ(path.error(), std::string("Program ") + r.program + " is not allowed by the shell scope");
    }
  }
  // A deny entry wins over the allow entry.
  CommandScope denied = settings_.execute_scope;
  denied.deny.push_back(json{{"name", "binaries/ferrowatch-sidecar"}, {"sidecar", true}});
  EXPECT_FALSE(resolve_shell_program({"binaries/ferrowatch-sidecar", {}, true}, denied, exe).ok());
  // An empty scope allows nothing.
  EXPECT_FALSE(resolve_shell_program({"binaries/ferrowatch-sidecar", {}, true}, {}, exe).ok());
}

TEST_F(ShellPluginTest, ExecuteRunsToTheEndAndAnswersItsOutput) {
  ShellPlugin plugin(settings_);
  // The arguments reach the script as separate words and $* joins them, so "b c; rm -rf /" only
  // comes back as printed text.
  auto answer = plugin.execute(launcher({"a", "b c; rm -rf /"}));
  ASSERT_TRUE(answer.ok()) << answer.error();
  // A non-zero exit is still a successful answer, which carries code 3, a null signal and both
  // outputs in full.
  EXPECT_EQ(json::parse(*answer), (json{{"code", 3}, {"signal", nullptr}, {"stdout", "out a b c; rm -rf /\n"},
                                        {"stderr", "err line\n"}}));

  EXPECT_EQ(plugin.execute({{"program", "binaries/other"}, {"sidecar", true}}).error(),
            "Program binaries/other is not allowed by the shell scope");
  // A request without a program, or with arguments that are not all strings, fails before the
  // scope check.
  EXPECT_EQ(plugin.execute({{"args", json::array()}}).error(), "The program request names no program");
  EXPECT_EQ(plugin.execute(launcher({1, 2})).error(), "The program's arguments are not a list of texts");
}

TEST_F(ShellPluginTest, SpawnReportsOutputTakesInputAndEnds) {
  ShellPlugin plugin(settings_);
  std::mutex m;
  std::vector<json> events;
  // The callback may run on another thread, so events is guarded by m.
  auto spawned = plugin.spawn(launcher({"read-one"}), [&](std::string e) {
    std::lock_guard lock(m);
    events.push_back(json::parse(e));
  });
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  // The answer is the child's pid as decimal text.
  const long long pid = std::stoll(*spawned);
  auto has = [&](const json& e) {
    std::lock_guard lock(m);
    return std::find(events.begin(), events.end(), e) != events.end();
  };
  // Output lines arrive as events without their newline.
  ASSERT_TRUE(eventually([&] { return has({{"event", "Stdout"}, {"payload", "out read-one"}}); }));
  // The buffer may be a list of byte values (104 and 105 are h and i) or a string; together the
  // two writes form the line hi! followed by a newline.
  ASSERT_TRUE(plugin.write_stdin({{"pid", pid}, {"buffer", json::array({104, 105})}}).ok());
  ASSERT_EQ(plugin.write_stdin({{"pid", pid}, {"buffer", "!\n"}}).value(), "null");
  const json end = {{"event", "Terminated"}, {"payload", {{"code", 3}, {"signal", nullptr}}}};
  // The end event carries exit code 3 and a null signal.
  ASSERT_TRUE(eventually([&] { return has(end); }));
  {
    std::lock_guard lock(m);
    EXPECT_TRUE(std::find(events.begin(), events.end(), json{{"event", "Stderr"}, {"payload", "err line"}}) !=
                events.end());
    EXPECT_TRUE(std::find(events.begin(), events.end(), json{{"event", "Stdout"}, {"payload", "got hi!"}}) !=
                events.end());
    EXPECT_EQ(events.back(), end) << json(events).dump();  // the end comes last
  }
  // Once the child has ended, its pid is forgotten and writes to it fail.
  EXPECT_EQ(plugin.write_stdin({{"pid", pid}, {"buffer", "late\n"}}).error(),
            "No spawned child process " + std::to_string(pid));
}

TEST_F(ShellPluginTest, WritesOnlyToItsOwnChildrenAndRefusesOtherCommands) {
  ShellPlugin plugin(settings_);
  // pid 1 exists but was not spawned by this plug-in, so the write is refused.
  EXPECT_EQ(plugin.write_stdin({{"pid", 1}, {"buffer", "x"}}).error(), "No spawned child process 1");
  EXPECT_EQ(plugin.write_stdin({{"buffer", "x"}}).error(), "The write request names no child process");
  // -1 is outside the byte range.
  EXPECT_EQ(plugin.write_stdin({{"pid", 1}, {"buffer", json::array({-1})}}).error(),
            "The buffer is not a list of bytes");
  // spawn applies the same scope as execute, so /bin/sh is refused.
  EXPECT_FALSE(plugin.spawn({{"program", "/bin/sh"}, {"args", {"-c", "id"}}}, {}).ok());
  // run answers an empty optional for commands that are not its own, including another plug-in's.
  for (const char* command : {"shell:open", "shell:kill", "autostart:enable"}) {
    EXPECT_FALSE(plugin.run(command, launcher(), {}).has_value()) << command;
  }
  // The launcher passes through run to execute and succeeds even though the script exits with 3.
  auto ran = plugin.run("shell:execute", launcher(), {});
  ASSERT_TRUE(ran.has_value());
  EXPECT_TRUE(ran->ok());
}

}  // namespace
}  // namespace fw
