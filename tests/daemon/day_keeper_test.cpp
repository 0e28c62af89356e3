// The tracked day and its file as the clock goes back and forward: where
// every minute of both days is afterwards. The clock, and the disk's
// failures, are the store's and the keeper's own seams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "files/text_file.hpp"
#include "support/temp_dir.hpp"
#include "tracking/day_keeper.hpp"

namespace fw::daemon {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

constexpr std::int64_t minute = 60000;
constexpr std::int64_t day_ms = 24 * 60 * minute;
// 2026-12-17 10:00 UTC, the day the clock is set back from.
constexpr std::int64_t later_day_ten_am = 1797465600000 + 10 * 60 * minute;

std::string minutes(std::int64_t ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(ms) / minute);
  return buffer;
}

class DayKeeperTest : public ::testing::Test {
 public:  // the cases below drive it
  DayKeeperTest() { start(); }

  // A copy of the daemon starting: the lock, the saved day, the first look
  // at the clock.
  void start() {
    StoreSystem system = default_store_system();
    system.now_ms = [this] { return now; };
    system.replace_file = [this](const fs::path& path, std::string_view text) -> Result<void> {
      if (writes_fail) return fail("No space left on device");
      return replace_private_file(path, text);
    };
    auto rename = system.rename_file;
    system.rename_file = [this, rename](const fs::path& from, const fs::path& to) -> Result<void> {
      if (moves_fail) return fail("Permission denied");
      return rename(from, to);
    };
    store = std::make_unique<StateStore>(dir, [this](std::string_view line) { log.emplace_back(line); },
                                         std::move(system));
    store->acquire(std::chrono::milliseconds(0));
    TrackingDay day = store->load(calendar.date_of(now)).value_or(TrackingDay{});
    keeper = std::make_unique<DayKeeper>(store.get(), std::move(day), TrackerSettings{15 * minute, minute},
                                         calendar, [this] { return now; }, [this](std::string_view line) {
                                           log.emplace_back(line);
                                         });
    keeper->roll_over();
    keeper->save();
  }
  void restart() {
    keeper->save();
    keeper.reset();
    store.reset();
    start();
  }

  // Time goes on at the same pace; the clock shows it `offset` days off.
  void set_clock(int offset) { now = later_day_ten_am + passed + offset * day_ms; }
  // The same, seen by the daemon's timer.
  void clock_to_day(int offset) {
    set_clock(offset);
    keeper->roll_over();
    keeper->save();
  }

  // The editor in front for `count` minutes, a notification every 30 s,
  // each applied and saved as the daemon does with a line; then a break.
  void work(int count) {
    for (int i = 0; i <= 2 * count; ++i) {
      if (i > 0) advance(minute / 2);
      keeper->roll_over();
      if (keeper->tracker().on_focus(FocusSample{now, "Code", "code", true, false})) keeper->mark_changed();
      keeper->save();
    }
    advance(2 * minute);
    keeper->tracker().on_focus(FocusSample{now, "Firefox", "firefox", false, false});
    keeper->mark_changed();
    keeper->save();
  }
  void advance(std::int64_t ms) {
    now += ms;
    passed += ms;
  }

  std::string shown() const { return minutes(counted_ms(keeper->day())); }

  // "<file>: <date> <minutes>" for every file of the folder that holds a
  // day, the <ms> of names left out; sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("tracking-day.json")) continue;
      auto text = read_utf8_file(entry.path());
      auto day = text ? tracking_day_from_text(*text) : Result<TrackingDay>(fail(text.error()));
      found.push_back(std::regex_replace(name, std::regex("-[0-9]+$"), "-<ms>") + ": " +
                      (day ? day->date + " " + minutes(counted_ms(*day)) : "unreadable"));
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  bool logged(const std::string& part) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  TempDir tmp;
  fs::path dir = tmp.path() / "ferrowatch";
  FixedOffsetCalendar calendar{0};
  std::int64_t now = later_day_ten_am;
  std::int64_t passed = 0;
  bool writes_fail = false;
  bool moves_fail = false;
  std::vector<std::string> log;
  std::unique_ptr<StateStore> store;
  std::unique_ptr<DayKeeper> keeper;
};

struct Case {
  const char* name;
  std::function<void(DayKeeperTest&)> steps;  // from an empty 2026-12-17 at 10:00
  std::string shown;                           // minutes shown afterwards
  std::vector<std::string> files;
  std::vector<std::string> log;  // parts of lines that must be there
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DayKeeperCases : public DayKeeperTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DayKeeperCases, EveryMinuteOfBothDaysEndsUpInAFile) {
  const Case& c = GetParam();
  c.steps(*this);
  EXPECT_EQ(shown(), c.shown);
  std::vector<std::string> expected = c.files;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
  for (const std::string& part : c.log) EXPECT_TRUE(logged(part)) << part << "\n" << testing::PrintToString(log);
}

const Case cases[] = {
    {"the clock put right takes up the later day and keeps what the wrong date counted",
     [](DayKeeperTest& t) {
       t.work(10);
       t.clock_to_day(-1);
       t.work(2);
       t.clock_to_day(0);
     },
     "10.00",
     {"tracking-day.json: 2026-12-17 10.00", "tracking-day.json.wrong-date-<ms>: 2026-12-16 2.00"},
     {"holds 2026-12-17, a day after today (2026-12-16)", "Took up 2026-12-17 again",
      "holds 2026-12-16, counted while the clock stood behind"}},
    {"the next morning, after a restart, the set-aside day is counted on",
     [](DayKeeperTest& t) {
       t.work(10);
       t.set_clock(-1);
       t.restart();  // started with the clock a day behind
       t.work(1);
       t.restart();
       t.set_clock(0);
       t.restart();  // the clock put right while the daemon was not running
       t.work(1);
     },
     "11.00",
     {"tracking-day.json: 2026-12-17 11.00", "tracking-day.json.wrong-date-<ms>: 2026-12-16 1.00"},
     {"Took up 2026-12-17 again"}},
    {"of two set-aside copies of the day the one that got further is taken up",
     [](DayKeeperTest& t) {
       t.work(4);
       t.clock_to_day(-1);  // a first copy, 4 minutes
       const fs::path copy = t.tmp.path() / "copy";
       fs::path first_path;
       for (const auto& entry : fs::directory_iterator(t.dir)) {
         if (entry.path().filename().string().find("later-day-") != std::string::npos) first_path = entry.path();
       }
       fs::copy_file(first_path, copy);
       t.clock_to_day(0);
       t.work(6);
       t.clock_to_day(-2);  // a second copy, 10 minutes, its name from a clock further back
       fs::copy_file(copy, first_path);  // the first copy left behind, as an older daemon left them
       t.clock_to_day(0);
     },
     "10.00",
     {"tracking-day.json: 2026-12-17 10.00", "tracking-day.json.later-day-<ms>: 2026-12-17 4.00"},
     {"Took up 2026-12-17 again"}},
    {"a set-aside that fails keeps the later day in place and saves today beside it",
     [](DayKeeperTest& t) {
       t.work(3);
       t.moves_fail = true;
       t.clock_to_day(-1);
       t.work(1);
       t.restart();  // read back from beside it, the later day still held
       t.work(1);
     },
     "2.00",
     {"tracking-day.json: 2026-12-17 3.00", "tracking-day.json.today: 2026-12-16 2.00"},
     {"could not be moved aside (Permission denied); it stays where it is and today's figures are saved in"}},
    {"once the move succeeds the later day goes aside and today into the state file",
     [](DayKeeperTest& t) {
       t.work(3);
       t.moves_fail = true;
       t.clock_to_day(-1);
       t.work(1);
       t.restart();
       t.moves_fail = false;
       t.work(1);
     },
     "2.00",
     {"tracking-day.json: 2026-12-16 2.00", "tracking-day.json.later-day-<ms>: 2026-12-17 3.00"},
     {" at last"}},
    {"a held later day comes back as the clock is put right",
     [](DayKeeperTest& t) {
       t.work(3);
       t.moves_fail = true;
       t.clock_to_day(-1);
       t.work(1);
       t.clock_to_day(0);  // still unable to move: the earlier day stays held beside
       t.work(1);
       t.restart();
     },
     "4.00",
     {"tracking-day.json: 2026-12-17 4.00", "tracking-day.json.today: 2026-12-16 1.00"},
     {"Took up 2026-12-17 again"}},
    {"a held later day comes back when nothing was counted meanwhile",
     [](DayKeeperTest& t) {
       t.work(3);
       t.moves_fail = true;
       t.clock_to_day(-1);
       t.clock_to_day(0);
       t.restart();
     },
     "3.00",
     {"tracking-day.json: 2026-12-17 3.00"},
     {"Took up 2026-12-17 again"}},
    {"with the disk full the minutes lost as the clock goes back and forward are named",
     [](DayKeeperTest& t) {
       t.work(10);
       t.writes_fail = true;
       t.work(2);
       t.clock_to_day(-1);
       t.work(1);
       t.clock_to_day(0);
       t.writes_fail = false;
       t.work(1);
     },
     "11.00",
     {"tracking-day.json: 2026-12-17 11.00"},
     {"Lost 2.00 minutes of 2026-12-17 that could not be saved before the day was set aside: Failed to save",
      "Lost 1.00 minutes of 2026-12-16 that could not be saved", "Took up 2026-12-17 again"}},
    {"a day that only ended at midnight is replaced as always",
     [](DayKeeperTest& t) {
       t.work(5);
       t.clock_to_day(1);
       t.work(1);
     },
     "1.00",
     {"tracking-day.json: 2026-12-18 1.00"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Clocks, DayKeeperCases, ::testing::ValuesIn(cases),
                         [](const auto& row) { return "Case" + std::to_string(row.index); });

}  // namespace
}  // namespace fw::daemon
