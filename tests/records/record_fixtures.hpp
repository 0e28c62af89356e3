/*
 * Builds the JSON values of a day activity run, a stream, a work block and a session, each by
 * parsing fixed text and then setting its id. Blocks hold two streams and sessions hold two
 * blocks, with child ids derived from the parent id. outcome turns any Result into "ok" or its
 * failure text.
 */
#pragma once
// Valid daemon records as parsed JSON values, for tests to change one
// member at a time.

#include <string>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace fw::test {

// One run with every member it carries set.
inline nlohmann::json day_activity_run_json() {
  return nlohmann::json::parse(R"({"tool":"claude-code","start_time":"2025-03-14T09:00:00+00:00",
    "end_time":"2025-03-14T09:30:00+00:00","activity_type":"coding","tick_count":12,
    "status":"active"})");
}

// stream_id is set after parsing so that each caller can pick it. Members such as session_file_id,
// tokens_output and work_signature are left absent.
inline nlohmann::json stream_json(const std::string& id = "s1") {
  auto v = nlohmann::json::parse(R"({"parent_stream_id":null,"tool":"codex-cli","label":"Fix tests",
    "started_at":"2025-03-14T09:00:00+00:00","ended_at":"2025-03-14T09:10:00+00:00",
    "tick_count":4,"tokens_input":1000,"status":"idle"})");
  v["stream_id"] = id;
  return v;
}

// Stream ids are built from the block id: block_json("b1") holds "b1-s1" and "b1-s2". auto_minutes
// is the integer 28, while effective_minutes is fractional.
inline nlohmann::json block_json(const std::string& id = "b1") {
  auto v = nlohmann::json::parse(R"({"effective_started_at":"2025-03-14T09:00:00+00:00",
    "effective_ended_at":"2025-03-14T09:30:00+00:00","effective_minutes":30.5,
    "auto_minutes":28,"tick_count":9})");
  v["id"] = id;
  v["streams"] = nlohmann::json::array({stream_json(id + "-s1"), stream_json(id + "-s2")});
  return v;
}

// session_json("sess1") holds blocks "sess1-b1" and "sess1-b2", whose streams are, for example,
// "sess1-b1-s1". ended_at is absent.
inline nlohmann::json session_json(const std::string& id = "sess1") {
  auto v = nlohmann::json::parse(R"({"started_at":"2025-03-14T09:00:00+00:00","is_active":true,
    "auto_minutes":60,"tracked_in_window":58.5,"tick_count":30})");
  v["id"] = id;
  v["work_blocks"] = nlohmann::json::array({block_json(id + "-b1"), block_json(id + "-b2")});
  return v;
}

// "ok" or the failure text, so that tables can state either.
template <class T>
std::string outcome(const Result<T>& r) {
  // error() is read only when the result failed.
  return r.ok() ? "ok" : r.error();
}

}  // namespace fw::test
