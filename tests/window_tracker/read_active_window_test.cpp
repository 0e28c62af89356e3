#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_frontmost_source.hpp"
#include "window_tracker/read_active_window.hpp"
#include "util/utf8.hpp"

namespace fw {
namespace {

using test_support::FakeFrontmostSource;

TEST(ReadActiveWindowTest, FallbacksAndDevToolFlags) {
  struct Row {
    const char* label;
    std::optional<FrontmostApplication> app;
    ActiveWindow expected;
  };
  const std::vector<Row> rows = {
      {"no frontmost application", std::nullopt, {"Unknown", std::nullopt, false, false, false}},
      {"no name, no bundle", FrontmostApplication{}, {"Unknown", std::nullopt, false, false, false}},
      {"name without bundle", FrontmostApplication{"gedit", std::nullopt},
       {"gedit", std::nullopt, false, false, false}},
      {"bundle without name", FrontmostApplication{std::nullopt, "com.apple.Terminal"},
       {"Unknown", "com.apple.Terminal", true, true, false}},
      {"development tool", FrontmostApplication{"Code", "com.microsoft.VSCode"},
       {"Code", "com.microsoft.VSCode", true, true, false}},
      {"Linux development tool", FrontmostApplication{"Terminal", "org.gnome.Terminal"},
       {"Terminal", "org.gnome.Terminal", true, true, false}},
      {"other application", FrontmostApplication{"Files", "org.gnome.Nautilus"},
       {"Files", "org.gnome.Nautilus", false, false, false}},
      {"invalid UTF-8 replaced", FrontmostApplication{"Caf\xE9", "com.apple.Terminal\xFF"},
       {"Caf\xEF\xBF\xBD", "com.apple.Terminal\xEF\xBF\xBD", true, true, false}},
      // The other names the platform read decide as well, but are not reported.
      {"a listed other identity",
       FrontmostApplication{"Alacritty (work)", "alacritty-work", {"Alacritty"}},
       {"Alacritty (work)", "alacritty-work", true, true, false}},
      {"the listed one last",
       FrontmostApplication{"X", "x", {"firefox", "Navigator", "com.apple.Terminal"}},
       {"X", "x", true, true, false}},
      {"other identities, none listed",
       FrontmostApplication{"Files", "org.gnome.Nautilus", {"Org.gnome.Nautilus"}},
       {"Files", "org.gnome.Nautilus", false, false, false}},
      {"other identity read as UTF-8",
       FrontmostApplication{"X", "x", {"com.apple.Terminal\xFF"}},
       {"X", "x", true, true, false}},
      {"no bundle identifier: false whatever else",
       FrontmostApplication{"Code", std::nullopt, {"code"}},
       {"Code", std::nullopt, false, false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    FakeFrontmostSource source;
    source.app = row.app;
    source.idle = 12.0;
    EXPECT_EQ(read_active_window(source), row.expected);
    EXPECT_EQ(source.idle_reads, 1);  // measured once, also without an application
  }
}

TEST(ReadActiveWindowTest, IdleFromThreeHundredSecondsOn) {
  struct Row {
    std::optional<double> idle;
    bool is_idle;
  };
  const std::vector<Row> rows = {
      {0.0, false}, {299.9, false}, {299.999999, false}, {300.0, true}, {301.5, true},
      {86400.0, true}, {std::nullopt, false},  // no idle source answers
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.idle ? std::to_string(*row.idle) : "none");
    FakeFrontmostSource source;
    source.idle = row.idle;
    EXPECT_EQ(read_active_window(source).is_idle, row.is_idle);
    source.app = FrontmostApplication{"Code", "com.microsoft.VSCode"};
    EXPECT_EQ(read_active_window(source).is_idle, row.is_idle);
  }
}

TEST(Utf8LossyTest, ReplacesMaximalIllFormedSubsequences) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Row {
    std::string in;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"", ""},
      {"plain ASCII", "plain ASCII"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80z", "a" + fffd + "z"},                      // stray continuation byte
      {"\xC0\xAF", fffd + fffd},                         // overlong two-byte form
      {"\xE0\x80\xAF", fffd + fffd + fffd},              // overlong three-byte form
      {"\xED\xA0\x80", fffd + fffd + fffd},              // surrogate U+D800
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},   // above U+10FFFF
      {"\xF0\x9F\x98", fffd},                            // truncated at the end
      {"\xF0\x9F\x98" "A", fffd + "A"},                  // truncated before ASCII
      {"\xE2\x82" "\xE2\x82\xAC", fffd + "\xE2\x82\xAC"}, // truncated before a valid one
      {"\xFF\xFE", fffd + fffd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.in));
    EXPECT_EQ(utf8_lossy(row.in), row.out);
  }
}

}  // namespace
}  // namespace fw
