/*
 * Tests finding and cleaning up the sidecar. sidecar_candidates derives every candidate path from
 * the executable's path without normalising it. choose_sidecar_command tries the layouts in order:
 * a complete bundle, a development folder three levels up, one two levels up, then the launcher
 * beside the executable. parse_process_listing reads pid, parent pid and command lines.
 * stale_sidecar_entries keeps the orphaned processes whose command matches a candidate.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sidecar/sidecar_location.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {
namespace fs = std::filesystem;
using test_support::TempDir;

// The executable lives in app/Contents/MacOS-like depth: root/a/b/bin.
// Bundle resources: root/a/b/Resources; three up: root/dist-sidecar; two up: root/a/dist-sidecar.
TEST(ChooseSidecarCommand, LayoutsInTheirOrder) {
  struct Row {
    const char* name;
    std::vector<std::string> files;     // relative to root
    std::vector<std::string> symlinks;  // "link=>target" relative to root
    const char* program;                // relative to the base folder; nullptr: error
    const char* arg;
  } rows[] = {
      {"bundle wins over development folders",
       {"a/b/bin/ferrowatch-sidecar", "a/b/Resources/node", "a/b/Resources/bridge.cjs",
        "dist-sidecar/node", "dist-sidecar/bridge.cjs"},
       {},
       "ferrowatch-sidecar",
       nullptr},
      {"bundle chosen even without the launcher (the spawn then fails)",
       {"a/b/Resources/node", "a/b/Resources/bridge.cjs"}, {}, "ferrowatch-sidecar", nullptr},
      {"three folders up wins over two",
       {"dist-sidecar/node", "dist-sidecar/bridge.cjs", "a/dist-sidecar/node",
        "a/dist-sidecar/bridge.cjs", "a/b/bin/ferrowatch-sidecar"},
       {},
       "../../../dist-sidecar/node",
       "../../../dist-sidecar/bridge.cjs"},
      {"two folders up", {"a/dist-sidecar/node", "a/dist-sidecar/bridge.cjs"}, {},
       "../../dist-sidecar/node", "../../dist-sidecar/bridge.cjs"},
      {"half a bundle falls through to the launcher",
       {"a/b/Resources/node", "dist-sidecar/bridge.cjs", "a/b/bin/ferrowatch-sidecar"}, {},
       "ferrowatch-sidecar", nullptr},
      {"symbolic links are followed", {"elsewhere/node", "elsewhere/bridge.cjs"},
       {"a/b/Resources/node=>elsewhere/node", "a/b/Resources/bridge.cjs=>elsewhere/bridge.cjs"},
       "ferrowatch-sidecar", nullptr},
      {"a dangling link does not exist", {"a/b/Resources/bridge.cjs"},
       {"a/b/Resources/node=>missing/node"}, nullptr, nullptr},
      {"nothing at all", {}, {}, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The executable itself; its path is the one sidecar_candidates derives from.
    dir.write("a/b/bin/ferrowatch", "", true);
    for (const auto& f : row.files) dir.write(f, "x", true);
    for (const auto& s : row.symlinks) {
      auto sep = s.find("=>");
      fs::path link = dir.path() / s.substr(0, sep);
      fs::create_directories(link.parent_path());
      // Link targets are absolute paths inside the temporary folder.
      fs::create_symlink(dir.path() / s.substr(sep + 2), link);
    }
    const fs::path base = dir.path() / "a/b/bin";
    auto candidates = sidecar_candidates(base / "ferrowatch");
    ASSERT_TRUE(candidates.ok());
    auto command = choose_sidecar_command(*candidates);
    if (row.program == nullptr) {
      ASSERT_FALSE(command.ok());
      // The error lists only the three node paths, in the order tried, with their ".." components
      // intact.
      EXPECT_EQ(command.error(), "Could not find a runnable sidecar. Checked: " +
                                     (base / "../Resources/node").string() + ", " +
                                     (base / "../../../dist-sidecar/node").string() + ", " +
                                     (base / "../../dist-sidecar/node").string());
      continue;
    }
    ASSERT_TRUE(command.ok()) << command.error();
    // A complete bundle runs the launcher with no arguments; a development layout runs its node
    // with bridge.cjs as the single argument.
    EXPECT_EQ(command->program, (base / row.program).string());
    if (row.arg) {
      EXPECT_EQ(command->args, std::vector<std::string>{(base / row.arg).string()});
    } else {
      EXPECT_TRUE(command->args.empty());
    }
  }
}

TEST(SidecarCandidates, KeepDotDotComponentsAndNeedAParent) {
  auto c = sidecar_candidates("/opt/app/bin/ferrowatch");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->launcher.string(), "/opt/app/bin/ferrowatch-sidecar");
  // Joined as written: "../Resources" is kept rather than resolved to /opt/app/Resources.
  EXPECT_EQ(c->bundle_script.string(), "/opt/app/bin/../Resources/bridge.cjs");
  EXPECT_EQ(c->dev2_node.string(), "/opt/app/bin/../../dist-sidecar/node");
  auto none = sidecar_candidates("ferrowatch");
  ASSERT_FALSE(none.ok());
  // A bare file name has no parent folder to start from, so no candidates can be built.
  EXPECT_EQ(none.error(), "Cannot determine exe directory");
}

TEST(ParseProcessListing, SkipsWhatIsNotTwoUnsignedNumbers) {
  auto entries = parse_process_listing(
      "    1     0 /sbin/init splash\n"
      "   \t  \n"
      "\n"
      "  -5  1 negative pid\n"
      " abc  1 word\n"
      " 12 \n"
      "+42 +1   /opt/app/bin/ferrowatch-sidecar   --flag\r\n"
      " 43 1\n"
      " 4294967296 1 too big\n"
      " 7 1x trailing letter\n");
  // Skipped: the blank and whitespace-only lines, -5, abc, the lone 12, 4294967296 (above 32 bits)
  // and 1x. "+42 +1" is accepted.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].pid, 1u);
  EXPECT_EQ(entries[0].command, "/sbin/init splash");
  EXPECT_EQ(entries[1].pid, 42u);
  EXPECT_EQ(entries[1].ppid, 1u);
  // Runs of spaces inside the command collapse to one, and the trailing \r and outer whitespace
  // are dropped.
  EXPECT_EQ(entries[1].command, "/opt/app/bin/ferrowatch-sidecar --flag");
  EXPECT_EQ(entries[2].pid, 43u);
  EXPECT_EQ(entries[2].command, "");
}

TEST(StaleSidecarEntries, OnlyOrphansWithAMatchText) {
  auto c = sidecar_candidates("/opt/app/bin/ferrowatch");
  ASSERT_TRUE(c.ok());
  std::vector<ProcessEntry> entries = {
      {10, 1, "/opt/app/bin/ferrowatch-sidecar"},
      {11, 500, "/opt/app/bin/ferrowatch-sidecar"},  // another running copy's daemon
      {12, 1, "node opt/app/bin/../Resources/bridge.cjs"},
      {13, 1, "node /opt/app/bin/../Resources/bridge.cjs"},
      {14, 1, "/opt/app/bin/ferrowatch"},
      {15, 1, "/OPT/app/bin/ferrowatch-sidecar"},
      {900, 1, "/lib/systemd/systemd --user"},
      {901, 1, "/usr/bin/dbus-daemon --session"},
      {16, 900, "/opt/app/bin/ferrowatch-sidecar"},  // adopted by the user's service manager
      {17, 901, "/opt/app/bin/ferrowatch-sidecar"},  // a live child of some other program
  };
  std::vector<std::uint32_t> pids;
  for (auto& e : stale_sidecar_entries(entries, *c)) pids.push_back(e.pid);
  // 10, 12 and 13 have parent 1, and 16's parent is the user service manager. 11 and 17 have other
  // live parents, 14 is the application itself, and 15 differs only in letter case. The input
  // order is kept.
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{10, 12, 13, 16}));
}

}  // namespace
}  // namespace fw
