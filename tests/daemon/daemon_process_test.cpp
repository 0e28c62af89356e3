// The built daemon driven through its pipes with scripted "windowFocus"
// lines. The lines' timestamps are the daemon's only clock, so nothing here
// waits for time to pass.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "daemon_harness.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "util/time_format.hpp"

namespace fw::daemon_test {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Counts the lines that hold `needle` anywhere, not only at the start; the tests use it on the
// daemon's error stream to check that a log message appeared exactly once or not at all.
std::size_t count_containing(const std::vector<std::string>& lines, std::string_view needle) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
    return l.find(needle) != std::string::npos;
  }));
}

// Reads the file byte for byte, so a set-aside copy can be compared with the text written before
// the run. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own temporary folder with its own home, data folder and time zone, so runs
// share nothing but what a test writes on purpose.
class DaemonProcessTest : public ::testing::Test {
 protected:
  DaemonProcessTest() { fs::create_directories(env.home); }

  // Turns seconds after `t0` into a timestamp in milliseconds; for example, at(20) is t0 + 20000.
  std::int64_t at(int seconds) const { return t0 + std::int64_t{seconds} * 1000; }
  // The development tool the application vouches for, reported with `is_dev_tool` true; `idle`
  // marks the user as away at that moment.
  std::string code(int seconds, bool idle = false) const {
    return focus_line("Code", "code", true, idle, at(seconds));
  }
  // The browser, reported as no development tool, so time with it in front never counts.
  std::string firefox(int seconds) const {
    return focus_line("Firefox", "firefox", false, false, at(seconds));
  }
  // The saved day, under XDG_DATA_HOME/ferrowatch, which the daemon writes and later copies read
  // back.
  fs::path state_file() const { return env.data_home / "ferrowatch" / "tracking-day.json"; }

  // Sends the lines and "stop", reads everything, checks the exit.
  ReadBack run(const std::vector<std::string>& lines) {
    // "stop" goes after every scripted line, so the daemon handles them all before it ends.
    // `finish` then drains both streams and collects the status.
    DaemonProcess daemon(env);
    for (const auto& line : lines) daemon.send(line);
    daemon.send(request("stop"));
    const int status = daemon.finish();
    // EXPECT rather than ASSERT, so a bad exit still lets the caller inspect what was read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Kept on the fixture so tests can search the logs after `run` returns.
    err = daemon.err_lines();
    out = daemon.out_lines();
    return read_back(out);
  }

  TempDir dir;
  // Rounded down to a whole second, so every at() value is a whole second too; for example,
  // 1234567 ms becomes 1234000.
  std::int64_t t0 = static_cast<std::int64_t>(now_ms() / 1000 * 1000);
  // Initialised after `dir` and `t0` because members are built in declaration order. The zone
  // keeps t0 near local noon, so at(0)..at(220) fall on one local day.
  DaemonEnv env{dir.path() / "home", dir.path() / "data", zone_near_noon(t0)};
  std::vector<std::string> out;
  std::vector<std::string> err;
};

TEST_F(DaemonProcessTest, CountsDevelopmentToolsOnlyWhileTheUserIsThere) {
  // Only four 20 s intervals count: 0-20 in Code, 60-80 in Code (before Some IDE), 80-100 in the
  // IDE, and 200-220 in Code. The malformed lines, the line without fields, the bad timestamp and
  // the unknown method are all skipped. Firefox, idle time and the 90 s gap do not count.
  auto back = run({
      code(0),
      "not json",
      firefox(20),  // 20 s in Code
      "\xff\xfe{}",
      code(40, true),  // 20 s in Firefox: not a development tool
      R"({"jsonrpc":"2.0","method":"windowFocus","params":{"app_name":"Code"}})",
      code(60),  // 20 s idle
      R"({"jsonrpc":"2.0","method":"windowFocus","params":{"app_name":"Code","bundle_id":"code",)"
      R"("is_dev_tool":false,"is_idle":false,"timestamp":"yesterday"}})",
      focus_line("Some IDE", "com.example.ide", true, false, at(80)),  // 20 s more in Code
      R"({"jsonrpc":"2.0","method":"somethingElse"})",
      "",
      firefox(100),  // 20 s in the IDE the application vouched for
      code(110),
      code(200),  // 90 s without a word: not counted
      code(220),  // 20 s in Code
  });
  ASSERT_EQ(back.methods.front(), "started");
  const SidecarState& s = back.state;
  EXPECT_TRUE(s.running);
  // Four ticks of 20 s each make 80 s, which is 80/60 minutes and 80/3600 hours.
  EXPECT_EQ(s.total_ticks, 4u);
  EXPECT_DOUBLE_EQ(*s.tracked_minutes_today, 80.0 / 60.0);
  EXPECT_DOUBLE_EQ(s.total_hours, 80.0 / 3600.0);
  EXPECT_EQ(s.session_count, 1u);
  EXPECT_EQ(s.activity_breakdown, (std::unordered_map<std::string, std::uint32_t>{{"coding", 4}}));
  EXPECT_EQ(s.active_runs, 1u);
  EXPECT_FALSE(s.leverage_ratio.has_value());

  // The runs are Code (0-20 and 60-80, ending at at(80)), then Some IDE, then Code again
  // (200-220), which is still open at stop.
  ASSERT_EQ(s.day_activity.size(), 3u);
  EXPECT_EQ(s.day_activity[0].tick_count, 2u);  // Code, before and after the browser
  EXPECT_EQ(s.day_activity[0].end_time, format_rfc3339_utc(std::chrono::system_clock::time_point(
                                            std::chrono::milliseconds(at(80)))));
  EXPECT_EQ(s.day_activity[1].tick_count, 1u);
  EXPECT_EQ(s.day_activity[2].status, "active");
  for (const auto& run : s.day_activity) EXPECT_EQ(run.tool, "desktop");

  // One session despite the 90 s gap, since without a settings file the idle timeout is the
  // default 15 minutes.
  ASSERT_EQ(s.sessions_with_blocks->size(), 1u);
  const auto& blocks = s.sessions_with_blocks->front().work_blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].canonical_repo_name, "local/vscode");
  // Block 0 books only its own 40 s, 0-20 and 60-80; the other Code block shares its fingerprint,
  // the IDE's does not.
  EXPECT_DOUBLE_EQ(blocks[0].auto_minutes, 40.0 / 60.0);
  EXPECT_DOUBLE_EQ(blocks[0].effective_minutes, 80.0 / 60.0);
  EXPECT_EQ(blocks[1].canonical_repo_name, "local/some-ide");
  EXPECT_EQ(blocks[0].workspace_fingerprint, blocks[2].workspace_fingerprint);
  EXPECT_NE(blocks[0].workspace_fingerprint, blocks[1].workspace_fingerprint);
  EXPECT_FALSE(blocks[0].tokens_input.has_value());
  EXPECT_FALSE(blocks[0].estimated_cost_usd.has_value());
  ASSERT_EQ(s.active_stream_summaries.size(), 1u);
  EXPECT_EQ(s.active_stream_summaries[0].workspace_fingerprint, blocks[2].workspace_fingerprint);

  // No sign-in and no settings file.
  EXPECT_FALSE(s.authenticated);
  // With no cli.json and no daemon-config.json, one "Not authenticated" error is sent. The
  // defaults are logged once, and debug stays off, so no "debug:" line appears.
  ASSERT_EQ(back.errors.size(), 1u);
  EXPECT_NE(back.errors[0].find("Not authenticated"), std::string::npos);
  EXPECT_EQ(count_containing(err, "Using default settings"), 1u);
  EXPECT_EQ(count_containing(err, "debug:"), 0u);
}

// What counts is the application's verdict; the name only names it.
TEST_F(DaemonProcessTest, OnlyWhatTheApplicationCallsADevelopmentToolIsBooked) {
  struct Window {
    const char* name;
    const char* bundle_id;
  };
  // Reported as no development tool: GNOME's file-transfer program, the IDEs'
  // installer, and editors and terminals the application does not list or
  // that were reported so.
  const std::vector<Window> not_tools{
      {"Warp", "app.drey.Warp"},  {"JetBrains Toolbox", "jetbrains-toolbox"},
      {"Cursor", "cursor"},       {"Cursor", "com.example.cursor"},
      {"Code - OSS", "code-oss"}, {"VSCodium", "codium"},
      {"XTerm", "XTerm"},         {"Emacs", "emacs"},
      {"Code", "code"},           {"Warp", "dev.warp.Warp"},
  };
  // Each window takes 20 s. It includes names, such as Code/code, that count elsewhere when
  // vouched for, so only the `false` verdict can explain the zero totals.
  std::vector<std::string> lines;
  int t = 0;
  for (const Window& w : not_tools) {
    lines.push_back(focus_line(w.name, w.bundle_id, false, false, at(t += 20)));
  }
  // The final browser line closes the last window's interval, so that interval would be judged
  // too.
  lines.push_back(firefox(t += 20));
  auto back = run(lines);
  EXPECT_EQ(back.state.total_ticks, 0u);
  EXPECT_DOUBLE_EQ(back.state.tracked_minutes_today.value_or(0), 0.0);
  EXPECT_EQ(back.state.session_count, 0u);
  EXPECT_TRUE(back.state.day_activity.empty());
  // With nothing booked, the session list may be missing or empty; either passes.
  EXPECT_TRUE(!back.state.sessions_with_blocks || back.state.sessions_with_blocks->empty());
}

TEST_F(DaemonProcessTest, OneIdeBooksOneKeyHoweverItWasPackaged) {
  struct Window {
    const char* name;
    const char* bundle_id;
  };
  const std::vector<std::vector<Window>> ides{
      {{"IntelliJ IDEA Ultimate Edition", "jetbrains-idea"},
       {"IntelliJ IDEA Ultimate", "com.jetbrains.IntelliJ-IDEA-Ultimate"},
       {"IntelliJ IDEA Community Edition", "jetbrains-idea-ce"},
       {"IntelliJ IDEA Community", "com.jetbrains.IntelliJ-IDEA-Community"},
       {"IntelliJ IDEA Community Edition", "intellij-idea-community_intellij-idea-community"}},
      {{"PyCharm Community Edition", "jetbrains-pycharm-ce"},
       {"PyCharm Community Edition", "com.jetbrains.PyCharm-Community"},
       {"PyCharm Professional Edition", "jetbrains-pycharm"},
       {"PyCharm", "com.jetbrains.PyCharm-Professional"}},
      {{"Visual Studio Code", "code"},
       {"Code", "Code"},
       {"Visual Studio Code", "com.visualstudio.code"},
       {"Visual Studio Code", "code_code"},
       {"Code - OSS", "code-oss"},
       {"VSCodium", "codium"},
       {"VSCodium", "com.vscodium.codium"}},
  };
  // Sixteen windows 20 s apart, all vouched for. Each interval is booked to the window in front at
  // its start; the final browser line closes the sixteenth.
  std::vector<std::string> lines;
  int t = 0;
  for (const auto& forms : ides) {
    for (const Window& w : forms) {
      lines.push_back(focus_line(w.name, w.bundle_id, true, false, at(t += 20)));
    }
  }
  lines.push_back(firefox(t += 20));
  auto back = run(lines);
  ASSERT_TRUE(back.state.sessions_with_blocks);
  ASSERT_EQ(back.state.sessions_with_blocks->size(), 1u);
  const auto& blocks = back.state.sessions_with_blocks->front().work_blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].canonical_repo_name, "local/idea");
  EXPECT_EQ(blocks[1].canonical_repo_name, "local/pycharm");
  EXPECT_EQ(blocks[2].canonical_repo_name, "local/vscode");
  // IntelliJ has 5 forms (100 s), PyCharm 4 (80 s) and the Code family 7 (140 s): 16 ticks, each
  // family under one key.
  EXPECT_DOUBLE_EQ(blocks[0].auto_minutes, 5 * 20.0 / 60.0);
  EXPECT_DOUBLE_EQ(blocks[1].auto_minutes, 4 * 20.0 / 60.0);
  EXPECT_DOUBLE_EQ(blocks[2].auto_minutes, 7 * 20.0 / 60.0);
  EXPECT_EQ(back.state.total_ticks, 16u);
}

TEST_F(DaemonProcessTest, TheIdleTimeOutEndsASession) {
  // Idle timeout of 1 minute and debug on.
  write_settings(env.home, 1, true);
  // The first session counts 0-60: 30 s in Code, then 30 s from code(30) to firefox(60), so 1.0
  // minute, ending at at(60). code(150) is 90 s past that, over the 60 s timeout. The new session
  // counts only 150-180, which is 0.5 minutes.
  auto back = run({code(0), code(30), firefox(60), firefox(90), firefox(120),
                   code(150),  // 90 s after the last development time: a new session
                   code(180)});
  const SidecarState& s = back.state;
  EXPECT_EQ(s.session_count, 2u);
  ASSERT_EQ(s.sessions_with_blocks->size(), 2u);
  const auto& first = (*s.sessions_with_blocks)[0];
  const auto& second = (*s.sessions_with_blocks)[1];
  EXPECT_FALSE(first.is_active);
  EXPECT_EQ(first.ended_at, format_rfc3339_utc(std::chrono::system_clock::time_point(
                                std::chrono::milliseconds(at(60)))));
  EXPECT_DOUBLE_EQ(first.auto_minutes, 1.0);
  EXPECT_TRUE(second.is_active);
  EXPECT_FALSE(second.ended_at.has_value());
  EXPECT_DOUBLE_EQ(second.auto_minutes, 0.5);
  EXPECT_DOUBLE_EQ(s.current_session_hours, 30.0 / 3600.0);
  ASSERT_EQ(s.day_activity.size(), 2u);
  EXPECT_EQ(s.day_activity[0].status, "completed");
  EXPECT_EQ(s.day_activity[1].status, "active");

  // The settings file exists, so no default notice appears, and debug lines name each focus.
  EXPECT_EQ(count_containing(err, "Using default settings"), 0u);
  EXPECT_GT(count_containing(err, "debug: windowFocus Code"), 0u);
}

TEST_F(DaemonProcessTest, PauseStopsCountingUntilResume) {
  // The two counted ticks are 0-20 and 80-100, which is 40 s. Some report carried paused=true, and
  // the last one false, after the resume.
  auto back = run({code(0), code(20), request("pause"), code(40), code(60), request("resume"),
                   code(80), code(100)});
  // 0-20 counts; 20-40 was open when pausing; 60-80 began while paused.
  EXPECT_EQ(back.state.total_ticks, 2u);
  EXPECT_DOUBLE_EQ(*back.state.tracked_minutes_today, 40.0 / 60.0);
  EXPECT_FALSE(back.state.paused);
  const auto& paused = back.paused_by_update;
  EXPECT_NE(std::find(paused.begin(), paused.end(), true), paused.end());
  EXPECT_FALSE(paused.back());
}

TEST_F(DaemonProcessTest, StopOrTheEndOfInputEndsIt) {
  // Both passes use the same fixture folders; each expects one tick, from 0-20.
  for (bool with_stop : {true, false}) {
    SCOPED_TRACE(with_stop ? "stop" : "input closed");
    DaemonProcess daemon(env);
    daemon.send(code(0));
    daemon.send(code(20));
    if (with_stop) {
      daemon.send(request("stop"));
      // Were this applied after "stop", 20-40 would make a second tick.
      daemon.send(code(40));  // after "stop": never applied
      // The output ends although the input is still open.
      EXPECT_FALSE(daemon.read_until([](const std::string&) { return false; }));
      EXPECT_TRUE(daemon.output_ended());
    }
    const int status = daemon.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto back = read_back(daemon.out_lines());
    EXPECT_EQ(back.state.total_ticks, 1u);
  }
}

TEST_F(DaemonProcessTest, ARestartKeepsTheDay) {
  // code(40) closes 20-40, so there are two ticks.
  auto first = run({code(0), code(20), code(40)});
  ASSERT_EQ(first.state.total_ticks, 2u);
  const std::string session_id = first.state.sessions_with_blocks->front().id;

  // The next copy starts from the saved day and, since the last
  // notification was saved too, counts the interval that spans the restart.
  auto second = run({code(60)});
  ASSERT_GE(second.status_updates, 2u);
  EXPECT_EQ(second.state.total_ticks, 3u);
  EXPECT_DOUBLE_EQ(*second.state.tracked_minutes_today, 1.0);
  ASSERT_EQ(second.state.sessions_with_blocks->size(), 1u);
  EXPECT_EQ(second.state.sessions_with_blocks->front().id, session_id);
  EXPECT_EQ(second.state.day_activity.size(), 1u);
}

TEST_F(DaemonProcessTest, ACorruptStateFileIsSetAside) {
  // Three broken texts: unparsable JSON; a record whose active_ms exceeds the span between its
  // started_ms and ended_ms; and a duplicate "format" key with an empty date.
  const std::vector<std::string> broken{
      "{not json",
      R"({"format":1,"date":"2020-01-01","last_focus":null,"sessions":[{"started_ms":0,)"
      R"("last_active_ms":10,"ended":false,"stretches":[{"app_key":"a","app_name":"A",)"
      R"("bundle_id":null,"activity_type":"coding","started_ms":0,"ended_ms":10,)"
      R"("active_ms":99,"ticks":1}]}]})",
      R"({"format":1,"format":1,"date":"","last_focus":null,"sessions":[]})",
  };
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    // Cleared each pass, so exactly one set-aside file is found and the state file holds only this
    // run.
    fs::remove_all(env.data_home);
    fs::create_directories(state_file().parent_path());
    std::ofstream(state_file()) << text;

    auto back = run({code(0), code(20)});
    EXPECT_EQ(back.state.total_ticks, 1u);
    // Per pass: one "unreadable" log line, one corrupt-<ms> copy identical to what was written,
    // and a fresh state file with the run's tick.
    EXPECT_EQ(count_containing(err, "is unreadable"), 1u);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(state_file().parent_path())) {
      if (entry.path().filename().string().starts_with("tracking-day.json.corrupt-")) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(aside[0]), text);
    EXPECT_NE(read_file(state_file()).find("\"ticks\":1"), std::string::npos);
  }
}

// The application's line with another timestamp text.
std::string stamped(std::string line, std::string_view timestamp) {
  // The line must contain `"timestamp":"`. The text between it and the next quote is replaced; for
  // example, "timestamp":"<at>" becomes "timestamp":"9999-01-01T10:00:00Z".
  const std::string key = "\"timestamp\":\"";
  const auto from = line.find(key) + key.size();
  return line.replace(from, line.find('"', from) - from, timestamp);
}

TEST_F(DaemonProcessTest, FarOffTimestampsLeaveTodayAsItIs) {
  // None of the stamped lines moves the day or adds time; only 0-20 and 20-40 count. The session
  // still starts at at(0), and no far-off date reaches the saved file.
  auto back = run({
      code(0),
      stamped(code(5), "9999-01-01T10:00:00Z"),  // past what the clock can hold
      stamped(code(6), "0000-01-01T00:00:00Z"),
      stamped(code(7), "2016-12-31T23:59:60Z"),           // a leap second
      stamped(code(8), "2262-04-11T23:47:16.854+00:00"),  // held, but not today
      stamped(code(9), "1677-09-21T00:12:43.146+00:00"),  // an earlier day: late
      code(20),
      code(40),
  });
  EXPECT_EQ(back.state.total_ticks, 2u);
  ASSERT_EQ(back.state.sessions_with_blocks->size(), 1u);
  EXPECT_EQ(back.state.sessions_with_blocks->front().started_at,
            format_rfc3339_utc(std::chrono::system_clock::time_point(std::chrono::milliseconds(at(0)))));
  const std::string saved = read_file(state_file());
  for (const char* year : {"9999", "2262", "1677", "0000"}) {
    EXPECT_EQ(saved.find(std::string("\"date\":\"") + year), std::string::npos) << saved;
  }

  // The next copy counts on from the saved day.
  EXPECT_EQ(run({code(60)}).state.total_ticks, 3u);
}

// The saved date lies after today's, so the daemon sets the file aside whole instead of counting
// on.
TEST_F(DaemonProcessTest, ASavedDayAfterTodayIsSetAsideAndTodayStartsEmpty) {
  // Saved while the clock stood in 2099, with a session then.
  const std::string later_day =
      R"({"format":1,"date":"2099-12-31","last_focus":{"at_ms":4102444800000,"app_name":"Code",)"
      R"("bundle_id":"code","is_dev_tool":false,"counting":true},"sessions":[{"started_ms":4102444700000,)"
      R"("last_active_ms":4102444800000,"ended":false,"stretches":[{"app_key":"vscode",)"
      R"("app_name":"Visual Studio Code","bundle_id":"code","activity_type":"coding",)"
      R"("started_ms":4102444700000,"ended_ms":4102444800000,"active_ms":100000,"ticks":1}]}]})";
  fs::create_directories(state_file().parent_path());
  std::ofstream(state_file()) << later_day;
  // Today's count starts empty: 0-20 and 20-40, which is 40 s, and the saved file keeps nothing
  // from the later day.
  auto back = run({code(0), code(20), code(40)});
  // The later day is kept whole beside today's.
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(state_file().parent_path())) {
    if (entry.path().filename().string().starts_with("tracking-day.json.later-day-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file(aside[0]), later_day);
  // The message names the file, the later date, and today's date after "(".
  EXPECT_EQ(count_containing(err, "State file " + state_file().string() + " holds 2099-12-31, a day after today ("),
            1u)
      << testing::PrintToString(err);

  EXPECT_EQ(back.state.total_ticks, 2u);
  EXPECT_DOUBLE_EQ(*back.state.tracked_minutes_today, 40.0 / 60.0);
  ASSERT_EQ(back.state.sessions_with_blocks->size(), 1u);
  const std::string saved = read_file(state_file());
  EXPECT_EQ(saved.find("2099-12-31"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("4102444"), std::string::npos) << saved;
}

// Runs the next test once for each kind of non-regular file the support code can make.
class SpecialDaemonFile : public DaemonProcessTest,
                          public ::testing::WithParamInterface<test_support::SpecialFile> {};

// The daemon starts, answers and counts without the file, and leaves it as
// it was; the harness gives up on a daemon that hangs after 20 s.
TEST_P(SpecialDaemonFile, TheDaemonStartsWithoutItAndLeavesItAlone) {
  const fs::path config = env.home / ".config/ferrowatch";
  const fs::path state = state_file().parent_path();
  struct Place {
    fs::path path;
    std::string logged;  // the start of the line that names the failure
    bool set_aside;      // moved to tracking-day.json.corrupt-<ms>, as a broken state file is
  };
  // cli.json logs nothing checked here. The settings file falls back to defaults with the reason.
  // The lock and state file each log their failure, and only the state file is moved aside.
  const std::vector<Place> places{
      {config / "cli.json", "", false},
      {config / "daemon-config.json",
       "Using default settings (idle timeout 15 minutes, debug off): Failed to read config: " +
           (config / "daemon-config.json").string() + " is not a regular file",
       false},
      {state / "tracking-day.lock", "Cannot open " + (state / "tracking-day.lock").string() + ": ", false},
      {state_file(), "State file " + state_file().string() + " is unreadable (", true},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.path.filename().string());
    fs::remove_all(config);
    fs::remove_all(env.data_home);
    fs::create_directories(config);
    fs::create_directories(state);
    // If this kind cannot be made here, the skip ends the whole test body, so the remaining places
    // go unchecked for that kind.
    if (auto cannot = test_support::make_special_file(GetParam(), place.path)) GTEST_SKIP() << *cannot;
    // Taken before the run so the file can be shown to be the same one afterwards.
    const auto before = test_support::file_identity(place.path);

    auto back = run({code(0), code(20)});
    EXPECT_EQ(back.state.total_ticks, 1u);
    ASSERT_EQ(back.errors.size(), 1u);
    // Only an unreadable cli.json changes the error's wording; for the other places the sign-in is
    // simply absent.
    EXPECT_EQ(back.errors[0], place.path.filename() == "cli.json" ? "Not authenticated: cli.json could not be read"
                                                                  : "Not authenticated: no sign-in stored");
    if (!place.logged.empty()) {
      EXPECT_EQ(std::count_if(err.begin(), err.end(), [&](const auto& l) { return l.starts_with(place.logged); }), 1)
          << testing::PrintToString(err);
    }
    fs::path now_at = place.path;
    // The state file is renamed, not rewritten, so its identity is checked at its corrupt-<ms>
    // name, and a new state file holds the run.
    if (place.set_aside) {
      for (const auto& entry : fs::directory_iterator(state)) {
        if (entry.path().filename().string().starts_with("tracking-day.json.corrupt-")) now_at = entry.path();
      }
      EXPECT_NE(read_file(state_file()).find("\"ticks\":1"), std::string::npos);
    }
    EXPECT_EQ(test_support::file_identity(now_at), before) << now_at;
  }
}

// Rows are named by special_file_row_name.
INSTANTIATE_TEST_SUITE_P(Kinds, SpecialDaemonFile, ::testing::ValuesIn(test_support::all_special_files()),
                         test_support::special_file_row_name);

// Samples that change no figure (the browser in front, a development tool
// brought to front) write no report; counted time does. After the "error"
// that a daemon without a sign-in writes, the next report goes out even so:
// the application counts the daemon as stopped until it hears again.
TEST_F(DaemonProcessTest, AReportGoesOutAtTheStartAndThenOnlyWhenItsFiguresChange) {
  // Reports are sent at start, then for code(50), code(60) and firefox(70), the three intervals
  // that add time. The browser lines and Code coming to the front add nothing.
  const std::vector<std::string> lines = {firefox(0), firefox(20), code(40), code(50),
                                          code(60),   firefox(70), firefox(80)};
  struct Case {
    bool signed_in;
    std::vector<std::string> methods;
  };
  const std::string s = "statusUpdate";
  // Signed out, the daemon sends an "error" after the first report, and the report that follows
  // goes out anyway.
  for (const Case& c : {Case{true, {"started", s, s, s, s}},
                        Case{false, {"started", s, "error", s, s, s, s}}}) {
    SCOPED_TRACE(c.signed_in ? "signed in" : "signed out");
    // The sign-in is written only for the first pass and removed at its end. The data folder is
    // cleared each pass, so ticks never carry over.
    if (c.signed_in) write_sign_in(env.home, "dev@example.com");
    fs::remove_all(env.data_home);
    auto back = run(lines);
    EXPECT_EQ(back.methods, c.methods);
    EXPECT_EQ(back.state.total_ticks, 3u);
    EXPECT_EQ(back.state.active_runs, 0u);
    fs::remove_all(env.home / ".config");
  }
}

TEST_F(DaemonProcessTest, ASignedInUserIsAnnouncedAndTheKeyGoesNowhere) {
  write_sign_in(env.home, "dev@example.com");
  auto back = run({code(0), code(20)});
  EXPECT_TRUE(back.state.authenticated);
  EXPECT_TRUE(back.errors.empty());
  EXPECT_EQ(count_containing(err, "Authenticated as dev@example.com"), 1u);
  // The key text must appear in neither stream nor in the saved day.
  EXPECT_EQ(count_containing(out, "fwt_secret_key"), 0u);
  EXPECT_EQ(count_containing(err, "fwt_secret_key"), 0u);
  EXPECT_EQ(read_file(state_file()).find("fwt_secret_key"), std::string::npos);
}

TEST_F(DaemonProcessTest, AStartingCopyWaitsForThePreviousCopysLastSave) {
  // Saves a day with two ticks and a last focus at 40, then removes the file so that only the
  // later rename can supply it.
  ASSERT_EQ(run({code(0), code(20), code(40)}).state.total_ticks, 2u);
  const std::string saved = read_file(state_file());
  fs::remove(state_file());

  // Stand in for a previous copy that still runs and has not saved yet: hold
  // its lock, start the next copy, then save and let go.
  const fs::path lock_path = state_file().parent_path() / "tracking-day.lock";
  // Opened without O_CREAT, so the lock file must already exist from the first run. LOCK_EX blocks
  // the next copy while it is held.
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  DaemonProcess next_copy(env);
  // Wait until the new copy reports that it is waiting, so the save below lands after it started.
  ASSERT_TRUE(next_copy.read_err_until([](const std::string& line) {
    return line.find("Waiting for the previous copy") != std::string::npos;
  }));
  // Written under another name and renamed into place, so the waiting copy never finds a partly
  // written file. Closing the descriptor releases the lock.
  const fs::path temporary = state_file().string() + ".test";
  std::ofstream(temporary) << saved;
  fs::rename(temporary, state_file());
  ::close(lock);

  // Counts 40-60 from the restored last focus, for a third tick; finish returning 0 means a normal
  // exit with code 0.
  next_copy.send(code(60));
  EXPECT_EQ(next_copy.finish(), 0);
  auto back = read_back(next_copy.out_lines());
  EXPECT_EQ(back.state.total_ticks, 3u);
}

}  // namespace
}  // namespace fw::daemon_test
