// The built daemon starting beside a day set aside for today, as a copy
// that ran while the clock stood a day behind leaves it: today's figures
// are taken up again, and what that copy counted under its wrong date is
// kept in a file of its own.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "daemon_harness.hpp"
#include "support/temp_dir.hpp"
#include "tracking/local_calendar.hpp"
#include "tracking/tracking_day.hpp"
#include "util/time_format.hpp"

namespace fw::daemon_test {
namespace {

namespace fs = std::filesystem;
using daemon::TrackingDay;

constexpr std::int64_t minute = 60000;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A day of one session in the editor, `minutes` long from `from`.
std::string day_text(const std::string& date, std::int64_t from, int minutes) {
  const std::int64_t to = from + minutes * minute;
  TrackingDay day;
  day.date = date;
  day.sessions.push_back(daemon::Session{
      from, to, true, {daemon::Stretch{"vscode", "Visual Studio Code", "code", "coding", from, to, to - from, 1}}});
  return daemon::tracking_day_to_text(day);
}

TEST(SetAsideDay, TodaySetAsideIsTakenUpAndTheWrongDateKept) {
  test_support::TempDir dir;
  const std::int64_t t0 = static_cast<std::int64_t>(now_ms() / 1000 * 1000);
  const DaemonEnv env{dir.path() / "home", dir.path() / "data", zone_near_noon(t0)};
  fs::create_directories(env.home);
  const fs::path folder = env.data_home / "ferrowatch";
  fs::create_directories(folder);
  // zone_near_noon's zone, "FWT<n>", is n hours west of UTC.
  const daemon::FixedOffsetCalendar calendar(-60 * std::stoll(env.tz.substr(3)));
  const std::string today = calendar.date_of(t0);
  const std::string yesterday = calendar.date_of(t0 - 24 * 60 * minute);

  const std::string wrong_date = day_text(yesterday, t0 - 24 * 60 * minute, 2);
  std::ofstream(folder / "tracking-day.json") << wrong_date;
  std::ofstream(folder / "tracking-day.json.later-day-1797400000000") << day_text(today, t0 - 60 * minute, 10);

  DaemonProcess daemon(env);
  for (int s : {0, 30, 60}) daemon.send(focus_line("Code", "code", true, false, t0 + s * 1000));
  daemon.send(request("stop"));
  const int status = daemon.finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const ReadBack back = read_back(daemon.out_lines());
  EXPECT_DOUBLE_EQ(*back.state.tracked_minutes_today, 11.0);
  EXPECT_FALSE(fs::exists(folder / "tracking-day.json.later-day-1797400000000"));
  auto saved = daemon::tracking_day_from_text(read_file(folder / "tracking-day.json"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved->date, today);
  EXPECT_NE(read_file(folder / "tracking-day.json").find("\"active_ms\":600000"), std::string::npos);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("tracking-day.json.wrong-date-")) {
      kept.push_back(read_file(entry.path()));
    }
  }
  EXPECT_EQ(kept, std::vector<std::string>{wrong_date});
}

}  // namespace
}  // namespace fw::daemon_test
