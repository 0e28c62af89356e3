#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/desktop_entry_index.hpp"
#include "support/temp_dir.hpp"
#include "util/log.hpp"

namespace fw {
namespace {

using test_support::TempDir;

// An entry of `size` bytes: its keys, then a comment that fills it up.
std::string entry_of_size(const std::string& name, std::size_t size) {
  std::string text = "[Desktop Entry]\nName=" + name + "\nStartupWMClass=Big\n#";
  text.resize(size - 1, 'x');
  return text + '\n';
}

// No real entry comes near 1 MiB; a larger file is passed over unread, as
// if it were not there, and said so once.
TEST(DesktopEntrySizeTest, AnEntryLargerThanOneMiBIsSkippedWithALogLine) {
  std::vector<std::string> lines;
  set_log_sink([&](std::string_view line) { lines.emplace_back(line); });
  TempDir home, system;
  const auto big = home.write("applications/big.desktop", entry_of_size("Big", (std::size_t{1} << 20) + 1));
  system.write("applications/big.desktop", "[Desktop Entry]\nName=Big (system)\n");
  home.write("applications/limit.desktop", entry_of_size("Limit", std::size_t{1} << 20));
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});

  ASSERT_TRUE(index.find_by_id("limit"));
  EXPECT_EQ(index.find_by_id("limit")->name, "Limit");  // exactly 1 MiB is read
  ASSERT_TRUE(index.find_by_id("big"));
  EXPECT_EQ(index.find_by_id("big")->name, "Big (system)");
  EXPECT_EQ(index.find_by_startup_wm_class("Big")->id, "limit");
  set_log_sink({});
  EXPECT_EQ(lines, std::vector<std::string>{"[window_tracker] Skipped desktop entry larger than 1 MiB: " +
                                            big.string()});
}

}  // namespace
}  // namespace fw
