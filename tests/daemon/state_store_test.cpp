// Where today's figures are kept, and who may write them.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "tracking/state_store.hpp"

namespace fw::daemon {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// state_dir appends "ferrowatch" to XDG_DATA_HOME when it holds an absolute path. Unset, empty or
// relative values fall back to $HOME/.local/share.
TEST(StateStore, FolderFollowsTheXdgDataHome) {
  struct Row {
    std::optional<std::string> xdg;
    std::string expected;
  };
  const std::vector<Row> rows{
      {"/data/here", "/data/here/ferrowatch"},
      {std::nullopt, "/home/dev/.local/share/ferrowatch"},
      {"", "/home/dev/.local/share/ferrowatch"},
      {"relative/dir", "/home/dev/.local/share/ferrowatch"},  // ignored, as the XDG rules say
  };
  ScopedEnv home("HOME", "/home/dev");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.xdg.value_or("(unset)"));
    // The nullopt row stands for an unset variable, distinct from the row holding an empty string.
    ScopedEnv xdg("XDG_DATA_HOME", row.xdg);
    auto dir = state_dir();
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->string(), row.expected);
  }
}

// acquire with a zero wait must take the lock at once or fail. The store makes the folder with
// mode 0700 and the saved file with 0600. Loading a date with nothing saved yet returns empty.
TEST(StateStore, SavesLoadsAndKeepsOthersOutWhileItRuns) {
  TempDir tmp;
  std::vector<std::string> log;
  auto to_log = [&](std::string_view line) { log.emplace_back(line); };
  const auto dir = tmp.path() / "share" / "ferrowatch";

  TrackingDay day;
  day.date = "2025-05-01";
  day.last_focus = FocusMemo{1, "Code", "code", false, true};
  {
    StateStore first(dir, to_log);
    ASSERT_TRUE(first.acquire(std::chrono::milliseconds(0)));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(first.load("2025-05-01").has_value());
    ASSERT_TRUE(first.save(day).ok());
    ::stat(first.state_path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second store on the same folder cannot acquire while the first holds the lock, yet it
    // still loads the saved day. By the end of the block two lines were logged: a waiting notice,
    // then one saying the lock is still held.
    StateStore second(dir, to_log);
    EXPECT_FALSE(second.acquire(std::chrono::milliseconds(0)));
    EXPECT_EQ(second.load("2025-05-01"), day);  // still readable without the lock
  }
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("Waiting for the previous copy"), std::string::npos);
  EXPECT_NE(log[1].find("still holds"), std::string::npos);

  // Leaving the block destroys both stores and releases the lock, so a new store acquires at once
  // and reads the same day back.
  StateStore next(dir, to_log);
  EXPECT_TRUE(next.acquire(std::chrono::milliseconds(0)));  // the first one let go
  EXPECT_EQ(next.load("2025-05-01"), day);
}

}  // namespace
}  // namespace fw::daemon
