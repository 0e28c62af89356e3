// Record reading rules, shown on the smallest daemon record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_fixtures.hpp"
#include "sidecar/day_activity_run.hpp"

namespace fw {
namespace {

using nlohmann::json;
using test::day_activity_run_json;
using test::outcome;

// expected holds the text that outcome() gives for the read: "ok" on success, otherwise the error
// message.
struct FormCase {
  const char* name;
  json input;
  const char* expected;  // "ok" or the failure text
};

// Takes the value by copy, so the shared fixture is never changed. Erasing a key that is absent
// does nothing.
json without(json v, std::initializer_list<const char*> keys) {
  for (const char* k : keys) v.erase(k);
  return v;
}

// Adds the member, or replaces it if the key already exists.
json with(json v, const char* key, json member) {
  v[key] = std::move(member);
  return v;
}

// The six fields in declaration order: tool, start_time, end_time, activity_type, tick_count,
// status. The write test below shows the same order.
const json as_array = json::parse(
    R"(["claude-code","2025-03-14T09:00:00+00:00","2025-03-14T09:30:00+00:00","coding",12,"active"])");

// Keeps the first keep fields of as_array, so keep must be at most six, then appends extra. For
// example, array_with(4, {"12", "active", 1}) gives seven elements with a string in the tick_count
// slot.
json array_with(std::size_t keep, std::vector<json> extra = {}) {
  json a = json::array();
  for (std::size_t i = 0; i < keep; ++i) a.push_back(as_array[i]);
  for (auto& e : extra) a.push_back(e);
  return a;
}

// When several fields are missing, the first one in declaration order is reported: with both
// status and tool absent, the error names tool.
TEST(DayActivityRun, ObjectAndArrayForms) {
  const std::vector<FormCase> cases = {
      {"all six fields", day_activity_run_json(), "ok"},
      {"unknown member of any kind", with(day_activity_run_json(), "extra", json::parse(R"({"x":[1,{}]})")), "ok"},
      {"status absent", without(day_activity_run_json(), {"status"}), "missing field `status`"},
      {"tool and status absent", without(day_activity_run_json(), {"status", "tool"}), "missing field `tool`"},
      {"status null", with(day_activity_run_json(), "status", nullptr), "invalid type: null, expected a string"},
      {"keys are case-sensitive", with(without(day_activity_run_json(), {"tool"}), "Tool", "claude-code"),
       "missing field `tool`"},
      {"key with a blank", with(without(day_activity_run_json(), {"tool"}), "tool ", "claude-code"),
       "missing field `tool`"},
      // A conversion failure ends the read before the missing fields are looked at.
      {"bad count and missing tool", with(without(day_activity_run_json(), {"tool"}), "tick_count", 1.5),
       "invalid type: floating point `1.5`, expected u32"},
      {"tick_count 12.0", with(day_activity_run_json(), "tick_count", 12.0),
       "invalid type: floating point `12.0`, expected u32"},
      {"tick_count -1", with(day_activity_run_json(), "tick_count", -1),
       "invalid value: integer `-1`, expected u32"},
      {"tick_count 4294967296", with(day_activity_run_json(), "tick_count", 4294967296ULL),
       "invalid value: integer `4294967296`, expected u32"},
      {"tick_count \"12\"", with(day_activity_run_json(), "tick_count", "12"),
       R"(invalid type: string "12", expected u32)"},
      {"tick_count 4294967295", with(day_activity_run_json(), "tick_count", 4294967295ULL), "ok"},
      {"array of six", as_array, "ok"},
      {"array of five", array_with(5), "invalid length 5, expected struct DayActivityRun with 6 elements"},
      {"empty array", json::array(), "invalid length 0, expected struct DayActivityRun with 6 elements"},
      {"array of seven", array_with(6, {"more"}), "invalid length 7, expected fewer elements in array"},
      // Elements convert in order; a bad element comes before the length check.
      {"short array with a bad element", json::array({"claude-code", 5}),
       "invalid type: integer `5`, expected a string"},
      {"long array with a bad element", array_with(4, {"12", "active", 1}),
       R"(invalid type: string "12", expected u32)"},
      {"null element for a text", array_with(5, {nullptr}), "invalid type: null, expected a string"},
      {"string", "claude-code", R"(invalid type: string "claude-code", expected struct DayActivityRun)"},
      {"number", 3, "invalid type: integer `3`, expected struct DayActivityRun"},
      {"null", nullptr, "invalid type: null, expected struct DayActivityRun"},
      {"flag", false, "invalid type: boolean `false`, expected struct DayActivityRun"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(day_activity_run_from_value(c.input)), c.expected);
  }
}

// Both forms must build equal records, so only the field order links an array element to its
// field.
TEST(DayActivityRun, ArrayFormReadsAsObjectForm) {
  auto from_object = day_activity_run_from_value(day_activity_run_json());
  auto from_array = day_activity_run_from_value(as_array);
  ASSERT_TRUE(from_object.ok() && from_array.ok());
  EXPECT_EQ(*from_object, *from_array);
  EXPECT_EQ(from_object->tick_count, 12u);
  EXPECT_EQ(from_object->end_time, "2025-03-14T09:30:00+00:00");
}

// The input is compared with a copy taken before the read, including an unknown nested member.
TEST(DayActivityRun, ReadingLeavesTheValueUnchanged) {
  const json value = with(day_activity_run_json(), "extra", json::parse(R"({"b":1,"a":"x"})"));
  const json before = value;
  ASSERT_TRUE(day_activity_run_from_value(value).ok());
  EXPECT_EQ(value, before);
}

// write_json appends to out and leaves its earlier text alone, as the "prefix:" case shows. A
// vector becomes a compact array with no spaces.
TEST(DayActivityRun, WrittenWithKeysInDeclarationOrder) {
  DayActivityRun run{"claude-code", "s", "e", "debugging", 4294967295u, "active"};
  std::string out;
  write_json(out, std::vector<DayActivityRun>{run, run});
  const std::string one =
      R"({"tool":"claude-code","start_time":"s","end_time":"e","activity_type":"debugging",)"
      R"("tick_count":4294967295,"status":"active"})";
  EXPECT_EQ(out, "[" + one + "," + one + "]");
  out = "prefix:";
  write_json(out, std::vector<DayActivityRun>{});
  EXPECT_EQ(out, "prefix:[]");
}

}  // namespace
}  // namespace fw
