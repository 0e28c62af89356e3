// Records read straight from text beyond the envelope: a settings record
// with a map of nested records and a list of texts, shaped like the
// daemon's settings file, shows that repeated keys are caught at every
// record level while generic values and maps keep the last occurrence.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "record_fixtures.hpp"
#include "sidecar/day_activity_run.hpp"
#include "util/json_text_reader.hpp"

namespace {

// A record with a single boolean field, used as the value type of a map.
struct Target {
  bool enabled = false;
};

// Covers a map of records, a list of texts, a u32, a bool and an optional generic value.
struct Settings {
  std::unordered_map<std::string, Target> watch_targets;
  std::vector<std::string> excluded_folders;
  std::uint32_t idle_timeout_minutes = 0;
  bool debug = false;
  std::optional<nlohmann::json> extra;
};

}  // namespace

namespace fw {

// The specialization names the record and lists its fields. The order of the tuple fixes the
// position of each field in the array form, so Target reads from [true].
template <>
struct JsonRecord<Target> {
  static constexpr std::string_view name = "Target";
  static constexpr std::tuple fields{json_field<&Target::enabled>("enabled")};
};

template <>
struct JsonRecord<Settings> {
  static constexpr std::string_view name = "Settings";
  // Five fields, so the array form needs five elements, with extra as null when unused.
  static constexpr std::tuple fields{
      json_field<&Settings::watch_targets>("watch_targets"),
      json_field<&Settings::excluded_folders>("excluded_folders"),
      json_field<&Settings::idle_timeout_minutes>("idle_timeout_minutes"),
      json_field<&Settings::debug>("debug"),
      json_field<&Settings::extra>("extra"),
  };
};

namespace {

using test::outcome;

// Reading from text sees every key, so a repeated key fails both the outer record and a Target
// nested in the map, in object or array form. Integer rules, map and list kinds, array length and
// trailing text are checked too.
TEST(RecordFromText, RepeatedKeysAtEveryRecordLevel) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {R"({"watch_targets":{"claude-code":{"enabled":true}},"excluded_folders":["node_modules"],
          "idle_timeout_minutes":15,"debug":false})", "ok"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":15,"debug":false,"debug":true})",
       "duplicate field `debug`"},
      {R"({"watch_targets":{"a":{"enabled":true,"enabled":false}},"excluded_folders":[],
          "idle_timeout_minutes":15,"debug":false})", "duplicate field `enabled`"},
      // Nested records in the array form are records too.
      {R"([{"a":{"enabled":null,"enabled":true}},[],15,false,null])", "duplicate field `enabled`"},
      {R"([{"claude-code":[true]},[],15,false,null])", "ok"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":15})", "missing field `debug`"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":15.0,"debug":false})",
       "invalid type: floating point `15.0`, expected u32"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":-1,"debug":false})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"watch_targets":{"a":[true,false]},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})",
       "invalid length 2, expected fewer elements in array"},
      {R"({"watch_targets":[],"excluded_folders":[],"idle_timeout_minutes":1,"debug":false})",
       "invalid type: sequence, expected a map"},
      {R"({"watch_targets":{},"excluded_folders":[1],"idle_timeout_minutes":1,"debug":false})",
       "invalid type: integer `1`, expected a string"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false}  )", "ok"},
      {R"({"watch_targets":{},"excluded_folders":[],"idle_timeout_minutes":1,"debug":false} 1)",
       "trailing characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // json_from_text reads the text into a Settings directly.
    EXPECT_EQ(outcome(json_from_text<Settings>(c.text)), c.expected);
  }
}

// A repeated map key keeps its last record, and "Enabled" differs in case, so it is an unknown
// member and is skipped. List entries stay as given, including repeats. The largest u32 fits,
// extra keeps the last value at each depth, and an unknown member may repeat.
TEST(RecordFromText, MapsAndGenericValuesKeepTheLastOccurrence) {
  auto r = json_from_text<Settings>(
      R"({"watch_targets":{"a":{"enabled":false},"a":{"enabled":true,"Enabled":7}},
          "excluded_folders":["x","x"],"idle_timeout_minutes":4294967295,"debug":true,
          "extra":{"k":1,"k":{"d":1,"d":2}},"unknown":{"u":1,"u":2},"unknown":3})");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->watch_targets.size(), 1u);
  // The second record for "a" won.
  EXPECT_TRUE(r->watch_targets.at("a").enabled);
  EXPECT_EQ(r->excluded_folders, (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(r->idle_timeout_minutes, 4294967295u);
  // Inner duplicate "d" also kept its last value, 2.
  EXPECT_EQ(r->extra->dump(), R"({"k":{"d":2}})");
}

TEST(RecordFromText, ListsOfRecords) {
  const std::string run =
      R"({"tool":"t","start_time":"s","end_time":"e","activity_type":"coding","tick_count":1,"status":"x"})";
  // A list of records read from text.
  auto runs = json_from_text<std::vector<DayActivityRun>>("[" + run + "," + run + "]");
  ASSERT_TRUE(runs.ok()) << runs.error();
  EXPECT_EQ(runs->size(), 2u);
  const std::string repeated =
      R"({"tool":"t","start_time":"s","end_time":"e","activity_type":"coding","tick_count":1,"status":"x","tool":"u"})";
  // A duplicate key in any element fails the whole list.
  EXPECT_EQ(outcome(json_from_text<std::vector<DayActivityRun>>("[" + run + "," + repeated + "]")),
            "duplicate field `tool`");
  // From an already parsed value the last occurrence is all there is.
  auto parsed = day_activity_run_from_value(nlohmann::json::parse(repeated));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->tool, "u");
}

}  // namespace
}  // namespace fw
