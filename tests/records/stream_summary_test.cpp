/*
 * Tests reading a block's stream as StreamSummary and the local form as LocalStreamSummary, which
 * adds workspace_fingerprint, canonical_repo_name and project_name. Both readers apply the same
 * rules to the shared fields, and the extra three may be absent. Array forms need exactly 16 or 19
 * elements, with fields in declaration order. Writing keeps that order, drops members the record
 * lacks and writes work_signature as the held value with sorted keys. A separate test covers
 * reading optional lists of streams.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_fixtures.hpp"
#include "sidecar/stream_summary.hpp"

namespace fw {
namespace {

using nlohmann::json;
using test::outcome;
using test::stream_json;

// The stream fixture plus the three members only the local form has.
json local_stream_json() {
  json v = stream_json();
  v["workspace_fingerprint"] = "fp-1";
  v["canonical_repo_name"] = "github.com/example/app";
  v["project_name"] = "App";
  return v;
}

// Writes one record's text into a fresh string.
template <class T>
std::string written(const T& record) {
  std::string out;
  write_json(out, record);
  return out;
}

TEST(StreamSummary, RequiredFieldsAndKinds) {
  struct Case {
    const char* name;
    json input;
    const char* expected;
  };
  // A copy of the fixture with one member replaced.
  auto change = [](const char* key, json member) {
    json v = stream_json();
    v[key] = std::move(member);
    return v;
  };
  // A copy of the fixture with one member removed.
  auto drop = [](const char* key) {
    json v = stream_json();
    v.erase(key);
    return v;
  };
  // ended_at is required even when the status is "active". label may not be null. A negative
  // tokens_output is accepted as i64. parent_stream_id must be a string or null.
  const std::vector<Case> cases = {
      {"valid", stream_json(), "ok"},
      {"active stream without ended_at", [&] { json v = drop("ended_at"); v["status"] = "active"; return v; }(),
       "missing field `ended_at`"},
      {"label null", change("label", nullptr), "invalid type: null, expected a string"},
      {"tool absent", drop("tool"), "missing field `tool`"},
      {"tokens_input 1000.0", change("tokens_input", 1000.0),
       "invalid type: floating point `1000.0`, expected i64"},
      {"tokens_output -5", change("tokens_output", -5), "ok"},
      {"parent_stream_id a number", change("parent_stream_id", 3), "invalid type: integer `3`, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row goes through both readers. "ok" from the local reader on a plain stream shows its
    // three extra members are optional.
    EXPECT_EQ(outcome(json_from_value<StreamSummary>(c.input)), c.expected);
    EXPECT_EQ(outcome(local_stream_summary_from_value(c.input)), c.expected);
  }
}

TEST(StreamSummary, ArrayFormsHaveExactlyTheirFieldCount) {
  const auto local = local_stream_summary_from_value(local_stream_json());
  ASSERT_TRUE(local.ok());
  json ordered = json::array();
  // The 16 stream fields, then the three local ones, in declaration order.
  for (const char* key : {"stream_id", "parent_stream_id", "tool", "label", "session_file_id", "run_id",
                          "agent_id", "started_at", "ended_at", "tick_count", "tokens_input",
                          "tokens_output", "tokens_cached", "tokens_reasoning", "work_signature",
                          "status", "workspace_fingerprint", "canonical_repo_name", "project_name"}) {
    // value gives null for members the fixture leaves absent.
    ordered.push_back(local_stream_json().value(key, json()));
  }
  auto from_array = local_stream_summary_from_value(ordered);
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(*from_array, *local);

  json shorter = ordered;
  // 18 elements is one short of the 19 the local form needs.
  shorter.erase(shorter.end() - 1);
  EXPECT_EQ(outcome(local_stream_summary_from_value(shorter)),
            "invalid length 18, expected struct LocalStreamSummary with 19 elements");
  json longer = ordered;
  // A 20th element fails as too long.
  longer.push_back(nullptr);
  EXPECT_EQ(outcome(local_stream_summary_from_value(longer)),
            "invalid length 20, expected fewer elements in array");

  // The first 16 elements form a valid StreamSummary. The full 19 are too many for it.
  json sixteen(ordered.begin(), ordered.begin() + 16);
  auto stream = json_from_value<StreamSummary>(sixteen);
  ASSERT_TRUE(stream.ok()) << stream.error();
  EXPECT_EQ(stream->stream_id, "s1");
  EXPECT_EQ(stream->tokens_input, 1000);
  EXPECT_EQ(outcome(json_from_value<StreamSummary>(ordered)),
            "invalid length 19, expected fewer elements in array");
}

TEST(StreamSummary, WrittenWithEveryFieldInOrder) {
  json input = stream_json();
  input["tokens_output"] = -5;
  // StreamSummary has no such field, so the member is skipped on reading and missing from the
  // written text.
  input["workspace_fingerprint"] = "fp-1";  // not a field of a block's stream
  auto stream = json_from_value<StreamSummary>(input);
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ(written(*stream),
            R"({"stream_id":"s1","parent_stream_id":null,"tool":"codex-cli","label":"Fix tests",)"
            R"("session_file_id":null,"run_id":null,"agent_id":null,)"
            R"("started_at":"2025-03-14T09:00:00+00:00","ended_at":"2025-03-14T09:10:00+00:00",)"
            R"("tick_count":4,"tokens_input":1000,"tokens_output":-5,"tokens_cached":null,)"
            R"("tokens_reasoning":null,"work_signature":null,"status":"idle"})");

  auto local = local_stream_summary_from_value(local_stream_json());
  ASSERT_TRUE(local.ok());
  const std::string text = written(*local);
  // The local members are written after status, in declaration order.
  EXPECT_NE(text.find(R"("status":"idle","workspace_fingerprint":"fp-1",)"
                      R"("canonical_repo_name":"github.com/example/app","project_name":"App"})"),
            std::string::npos)
      << text;
}

TEST(StreamSummary, WorkSignatureWrittenBackAsHeld) {
  struct Case {
    const char* input;  // the member's JSON text, or empty for absent
    const char* written;
  };
  const std::vector<Case> cases = {
      {R"({"plan_count":3,"b":[2,1],"a":{"z":null,"y":"\u00e9"}})",
       "{\"a\":{\"y\":\"\xC3\xA9\",\"z\":null},\"b\":[2,1],\"plan_count\":3}"},
      {"null", "null"},
      {"", "null"},
      {R"("plan")", R"("plan")"},
      {"7", "7"},
      {"1.50", "1.5"},
      {"false", "false"},
      {R"([{"b":1,"a":2}])", R"([{"a":2,"b":1}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    json input = stream_json();
    if (*c.input) input["work_signature"] = json::parse(c.input);
    auto stream = json_from_value<StreamSummary>(input);
    ASSERT_TRUE(stream.ok());
    const std::string text = written(*stream);
    // The search is bounded by the comma before and the status key after, so the whole member must
    // match in place.
    EXPECT_NE(text.find(std::string(",\"work_signature\":") + c.written + ",\"status\""), std::string::npos)
        << text;
  }
}

TEST(StreamSummary, VecFromValue) {
  // Lists are read as an optional vector. An empty array gives a present, empty list.
  EXPECT_EQ(outcome(stream_summary_vec_from_value(json::array())), "ok");
  EXPECT_TRUE(stream_summary_vec_from_value(json::array())->has_value());
  // null gives success with no list, unlike the block list in a session.
  EXPECT_FALSE(stream_summary_vec_from_value(nullptr)->has_value());
  EXPECT_EQ(outcome(stream_summary_vec_from_value(json::object())),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(outcome(stream_summary_vec_from_value("streams")),
            R"(invalid type: string "streams", expected a sequence)");

  json bad = stream_json("s2");
  bad.erase("tool");
  // One bad element fails the whole list with that element's own text.
  auto one_bad = stream_summary_vec_from_value(json::array({stream_json("s1"), bad, stream_json("s3")}));
  EXPECT_EQ(outcome(one_bad), "missing field `tool`");

  auto good = stream_summary_vec_from_value(json::array({stream_json("s2"), stream_json("s1")}));
  ASSERT_TRUE(good.ok() && good->has_value());
  ASSERT_EQ((*good)->size(), 2u);
  // Order is kept as given: s2 before s1.
  EXPECT_EQ((**good)[0].stream_id, "s2");
  EXPECT_EQ((**good)[1].stream_id, "s1");
}

}  // namespace
}  // namespace fw
