/*
 * Tests reading sessions with their work blocks and streams from parsed JSON values, and writing
 * them back. A failure anywhere inside a session gives the innermost member's text unchanged, and
 * a bad session in a list does not stop its neighbours from being read one by one. Array forms,
 * with exactly one element per field in declaration order, read equal to object forms. Writing
 * gives every field in declaration order, with null for absent members, sorted keys in generic
 * values and non-finite numbers as null.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "record_fixtures.hpp"
#include "sidecar/session_with_blocks.hpp"

namespace fw {
namespace {

using nlohmann::json;
using test::block_json;
using test::outcome;
using test::session_json;
using test::stream_json;

// write_json appends the record's text to out. Here it is used for a single session and for a
// vector of sessions.
template <class T>
std::string written(const T& record) {
  std::string out;
  write_json(out, record);
  return out;
}

// Changes of one member of a session, of its first block or of that
// block's first stream, and what reading the session then gives.
TEST(SessionWithBlocks, FailuresNestFromStreamToSession) {
  // One row: a label, an edit to a fresh session and the expected outcome.
  struct Case {
    const char* name;
    std::function<void(json& session)> change;
    const char* expected;
  };
  // Returns a reference so that an edit changes the session in place.
  auto block = [](json& s) -> json& { return s["work_blocks"][0]; };
  // Captures block by reference to reach the first stream of the first block.
  auto stream = [&](json& s) -> json& { return block(s)["streams"][0]; };
  // These rows show which members are optional at each level. A block may lack tool or hold null
  // streams, while a stream may not lack tool. Integral floating values such as 3.0 or 1000.0 are
  // still refused for integer fields. Failures carry no path, only the inner text.
  const std::vector<Case> cases = {
      {"unchanged", [](json&) {}, "ok"},
      {"work_blocks empty", [](json& s) { s["work_blocks"] = json::array(); }, "ok"},
      {"work_blocks absent", [](json& s) { s.erase("work_blocks"); }, "missing field `work_blocks`"},
      {"work_blocks null", [](json& s) { s["work_blocks"] = nullptr; },
       "invalid type: null, expected a sequence"},
      {"is_active 1", [](json& s) { s["is_active"] = 1; }, "invalid type: integer `1`, expected a boolean"},
      {"is_active \"true\"", [](json& s) { s["is_active"] = "true"; },
       R"(invalid type: string "true", expected a boolean)"},
      {"session tick_count 3.0", [](json& s) { s["tick_count"] = 3.0; },
       "invalid type: floating point `3.0`, expected u32"},
      {"block without effective_minutes", [&](json& s) { block(s).erase("effective_minutes"); },
       "missing field `effective_minutes`"},
      {"block without tool", [&](json& s) { block(s).erase("tool"); }, "ok"},
      {"block tokens_input 1500.0", [&](json& s) { block(s)["tokens_input"] = 1500.0; },
       "invalid type: floating point `1500.0`, expected i64"},
      {"block streams an object", [&](json& s) { block(s)["streams"] = json::object(); },
       "invalid type: map, expected a sequence"},
      {"block streams null", [&](json& s) { block(s)["streams"] = nullptr; }, "ok"},
      {"block has_unpriced_usage a string", [&](json& s) { block(s)["has_unpriced_usage"] = "yes"; },
       R"(invalid type: string "yes", expected a boolean)"},
      {"stream without tool", [&](json& s) { stream(s).erase("tool"); }, "missing field `tool`"},
      {"stream tokens_input 1000.0", [&](json& s) { stream(s)["tokens_input"] = 1000.0; },
       "invalid type: floating point `1000.0`, expected i64"},
      {"stream as a string", [&](json& s) { stream(s) = "s1"; },
       R"(invalid type: string "s1", expected struct StreamSummary)"},
      {"block as a number", [&](json& s) { block(s) = 4; },
       "invalid type: integer `4`, expected struct WorkBlockSummary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session for each row, so edits do not add up across rows.
    json s = session_json();
    c.change(s);
    EXPECT_EQ(outcome(session_with_blocks_from_value(s)), c.expected);
  }
}

TEST(SessionWithBlocks, AFailedSessionLeavesItsNeighboursReadable) {
  json bad = session_json("sess2");
  // The fault sits deep inside: second block, second stream, a negative tick_count for a u32.
  bad["work_blocks"][1]["streams"][1]["tick_count"] = -1;
  const json sessions = json::array({session_json("sess1"), bad, session_json("sess3")});
  std::vector<std::string> kept;
  for (const json& element : sessions) {
    // Each element is read on its own, so only sess2 is lost.
    if (auto s = session_with_blocks_from_value(element)) kept.push_back(s->id);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"sess1", "sess3"}));
  // The block list read directly gives the same inner text.
  EXPECT_EQ(outcome(work_block_summary_vec_from_value(bad["work_blocks"])),
            "invalid value: integer `-1`, expected u32");
  // A null block list fails, while stream_summary_vec_from_value accepts null as no list.
  EXPECT_EQ(outcome(work_block_summary_vec_from_value(nullptr)), "invalid type: null, expected a sequence");
}

// Blocks and streams keep the order they arrive in, not id order. The integer 12 is held as 12.0,
// and an absent ended_at reads as empty.
TEST(SessionWithBlocks, ReadsBlocksAndStreamsInTheDaemonsOrder) {
  json s = session_json();
  s["work_blocks"] = json::array({block_json("b9"), block_json("b1")});
  s["work_blocks"][0]["auto_minutes"] = 12;
  auto session = session_with_blocks_from_value(s);
  ASSERT_TRUE(session.ok()) << session.error();
  ASSERT_EQ(session->work_blocks.size(), 2u);
  EXPECT_EQ(session->work_blocks[0].id, "b9");
  EXPECT_EQ(session->work_blocks[1].id, "b1");
  EXPECT_EQ(session->work_blocks[0].auto_minutes, 12.0);
  ASSERT_TRUE(session->work_blocks[0].streams.has_value());
  EXPECT_EQ((*session->work_blocks[0].streams)[1].stream_id, "b9-s2");
  EXPECT_EQ(session->auto_minutes, 60.0);
  EXPECT_EQ(session->tracked_in_window, 58.5);
  EXPECT_FALSE(session->ended_at.has_value());
}

// The array form of every record, down to the streams, as the daemon may
// send it: values in declaration order.
json as_arrays(const json& object, const std::vector<const char*>& keys) {
  json a = json::array();
  for (const char* k : keys) a.push_back(object.value(k, json()));
  return a;
}

// These keys, in this order, are the positions of the array form. There are 16 for a stream, 27
// for a block and 15 for a session.
const std::vector<const char*> stream_keys = {
    "stream_id", "parent_stream_id", "tool", "label", "session_file_id", "run_id", "agent_id",
    "started_at", "ended_at", "tick_count", "tokens_input", "tokens_output", "tokens_cached",
    "tokens_reasoning", "work_signature", "status"};
const std::vector<const char*> block_keys = {
    "id", "tool", "workspace_fingerprint", "canonical_repo_name", "project_id", "project_display_name",
    "billing_status", "work_signature", "effective_started_at", "effective_ended_at",
    "effective_minutes", "auto_minutes", "tick_count", "lines_added", "lines_deleted",
    "files_changed", "tokens_input", "tokens_output", "tokens_cached", "tokens_cache_write_5m",
    "tokens_cache_write_1h", "tokens_reasoning", "model", "model_provider", "estimated_cost_usd",
    "has_unpriced_usage", "streams"};
const std::vector<const char*> session_keys = {
    "id", "started_at", "ended_at", "is_active", "source", "auto_minutes", "tracked_in_window",
    "tick_count", "leverage_ratio", "attention_seconds", "output_unlocked_seconds",
    "session_quality_score", "estimated_cost_usd", "has_unpriced_usage", "work_blocks"};

TEST(SessionWithBlocks, ArrayFormsReadLikeObjectForms) {
  json object = session_json();
  // A generic member with unsorted keys, to show it reads equal in both forms.
  object["work_blocks"][0]["work_signature"] = json::parse(R"({"b":1,"a":2})");
  json arrays = object;
  for (json& b : arrays["work_blocks"]) {
    // Streams are converted before their block, because once the block is an array its "streams"
    // key can no longer be looked up by name.
    for (json& st : b["streams"]) st = as_arrays(st, stream_keys);
    b = as_arrays(b, block_keys);
  }
  // The session is converted last, after its blocks.
  arrays = as_arrays(arrays, session_keys);
  ASSERT_EQ(arrays.size(), 15u);
  // Index 14 is work_blocks, the last session field, and its first block has all 27 elements.
  ASSERT_EQ(arrays[14][0].size(), 27u);

  auto from_object = session_with_blocks_from_value(object);
  auto from_arrays = session_with_blocks_from_value(arrays);
  ASSERT_TRUE(from_object.ok() && from_arrays.ok()) << outcome(from_arrays);
  EXPECT_EQ(*from_arrays, *from_object);

  // Removing element 26 (streams) leaves the second block with 26 elements, which is one too few.
  arrays[14][1].erase(26);
  EXPECT_EQ(outcome(session_with_blocks_from_value(arrays)),
            "invalid length 26, expected struct WorkBlockSummary with 27 elements");
  // With a surplus 16th session element added, the bad block at index 14 is still the failure
  // reported, because it is reached before the length of the session is checked.
  arrays.push_back(nullptr);
  EXPECT_EQ(outcome(session_with_blocks_from_value(arrays)),
            "invalid length 26, expected struct WorkBlockSummary with 27 elements");
  // With the block list empty and valid, the 16-element session itself fails as too long.
  arrays[14] = json::array();
  EXPECT_EQ(outcome(session_with_blocks_from_value(arrays)),
            "invalid length 16, expected fewer elements in array");
}

TEST(SessionWithBlocks, WrittenWithEveryFieldInDeclarationOrder) {
  json s = session_json();
  s["has_unpriced_usage"] = true;
  s["work_blocks"] = json::array({block_json("b1"), block_json("b2"), block_json("b3")});
  // Keys given out of order, so the expected text shows them sorted.
  s["work_blocks"][0]["work_signature"] = json::parse(R"({"b":"x","a":[1]})");
  s["work_blocks"][0]["has_unpriced_usage"] = false;
  // Without streams the block writes null; b3's empty list writes [].
  s["work_blocks"][1].erase("streams");
  s["work_blocks"][2]["streams"] = json::array();
  s["work_blocks"][0]["streams"] = json::array({stream_json()});
  auto session = session_with_blocks_from_value(s);
  ASSERT_TRUE(session.ok()) << session.error();

  // Absent optional members of the stream are written as null, and integers keep no decimal point.
  const std::string stream =
      R"({"stream_id":"s1","parent_stream_id":null,"tool":"codex-cli","label":"Fix tests",)"
      R"("session_file_id":null,"run_id":null,"agent_id":null,)"
      R"("started_at":"2025-03-14T09:00:00+00:00","ended_at":"2025-03-14T09:10:00+00:00",)"
      R"("tick_count":4,"tokens_input":1000,"tokens_output":null,"tokens_cached":null,)"
      R"("tokens_reasoning":null,"work_signature":null,"status":"idle"})";
  // Builds one block's text. auto_minutes, read from the integer 28, is written as 28.0, like
  // other double fields.
  auto block = [](const std::string& id, const std::string& signature, const std::string& unpriced,
                  const std::string& streams) {
    return R"({"id":")" + id +
           R"(","tool":null,"workspace_fingerprint":null,"canonical_repo_name":null,"project_id":null,)"
           R"("project_display_name":null,"billing_status":null,"work_signature":)" +
           signature +
           R"(,"effective_started_at":"2025-03-14T09:00:00+00:00",)"
           R"("effective_ended_at":"2025-03-14T09:30:00+00:00","effective_minutes":30.5,)"
           R"("auto_minutes":28.0,"tick_count":9,"lines_added":null,"lines_deleted":null,)"
           R"("files_changed":null,"tokens_input":null,"tokens_output":null,"tokens_cached":null,)"
           R"("tokens_cache_write_5m":null,"tokens_cache_write_1h":null,"tokens_reasoning":null,)"
           R"("model":null,"model_provider":null,"estimated_cost_usd":null,"has_unpriced_usage":)" +
           unpriced + R"(,"streams":)" + streams + "}";
  };
  const std::string expected =
      R"({"id":"sess1","started_at":"2025-03-14T09:00:00+00:00","ended_at":null,"is_active":true,)"
      R"("source":null,"auto_minutes":60.0,"tracked_in_window":58.5,"tick_count":30,)"
      R"("leverage_ratio":null,"attention_seconds":null,"output_unlocked_seconds":null,)"
      R"("session_quality_score":null,"estimated_cost_usd":null,"has_unpriced_usage":true,)"
      R"("work_blocks":[)" +
      block("b1", R"({"a":[1],"b":"x"})", "false", "[" + stream + "]") + "," +
      block("b2", "null", "null", "null") + "," + block("b3", "null", "null", "[]") + "]}";
  EXPECT_EQ(written(*session), expected);

  // Both now write null: an empty optional, and an infinite double, since JSON has no infinity.
  session->has_unpriced_usage.reset();
  session->estimated_cost_usd = std::numeric_limits<double>::infinity();
  // A vector is written as a JSON array, so the text begins with '['.
  const std::string text = written(std::vector<SessionWithBlocks>{*session});
  EXPECT_NE(text.find(R"("estimated_cost_usd":null,"has_unpriced_usage":null,"work_blocks")"),
            std::string::npos);
  EXPECT_EQ(text.front(), '[');
}

// Each field writer appends one whole member, with a leading comma only when first is false. The
// "{" put in by the lambdas shows exactly what was appended. Generic values are written with
// sorted keys, and 12.0 keeps its decimal point.
TEST(RecordFieldWriters, WriteTheWholeMember) {
  struct Case {
    std::string written;
    const char* expected;
  };
  auto work_signature = [](bool first, std::optional<json> v) {
    std::string out = "{";
    serialize_work_signature_field(out, first, v);
    return out;
  };
  auto unpriced = [](bool first, std::optional<bool> v) {
    std::string out = "{";
    serialize_has_unpriced_usage_field(out, first, v);
    return out;
  };
  const std::vector<Case> cases = {
      {work_signature(true, std::nullopt), R"({"work_signature":null)"},
      {work_signature(false, json::parse(R"({"b":{"d":1,"c":2},"a":"q\""})")),
       R"({,"work_signature":{"a":"q\"","b":{"c":2,"d":1}})"},
      {work_signature(true, json(12.0)), R"({"work_signature":12.0)"},
      {unpriced(true, std::nullopt), R"({"has_unpriced_usage":null)"},
      {unpriced(false, true), R"({,"has_unpriced_usage":true)"},
      {unpriced(false, false), R"({,"has_unpriced_usage":false)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

}  // namespace
}  // namespace fw
