/*
 * Builds the lines written to the daemon and turns what it sends back into changes of
 * SidecarState. request_line and notification_line both end in dump_line. as_notification picks a
 * notification out of a read JsonRpcResponse, and the caller then applies apply_started,
 * apply_error or apply_status_update to the locked state. The set_ helpers change a field only
 * when its key is present with the expected JSON type, so a report that leaves a key out, or sends
 * another type, keeps the earlier value. Error-stream text goes through scan_stderr_line and then
 * apply_stderr_phrase.
 */
#include "sidecar/protocol.hpp"

namespace fw {
namespace {

std::string dump_line(const nlohmann::json& object) {
  // Compact, UTF-8 as is; a string that is not valid UTF-8 cannot be
  // written as JSON, so its bad bytes become U+FFFD instead of failing.
  std::string line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Compact dumping writes no line feed of its own and escapes any inside strings, so this final
  // line feed is the only one and ends the message.
  line.push_back('\n');
  return line;
}

// A JSON number written without fraction or exponent and not negative: the
// reader holds exactly these as unsigned integers.
bool is_non_negative_integer(const nlohmann::json& v) { return v.is_number_unsigned(); }

// The daemon's counters are unsigned 32-bit; larger values keep their low
// 32 bits (they wrap, they are neither clamped nor refused).
std::uint32_t low_32_bits(const nlohmann::json& v) {
  // Only the low bits are kept: 4294967298, which is 2^32 + 2, becomes 2.
  return static_cast<std::uint32_t>(v.get<std::uint64_t>());
}

// Null when the key is absent; nlohmann's find on a value that is not an object finds nothing, so
// that case gives null too.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<bool> flag_of(const nlohmann::json& data, const char* key) {
  if (auto* v = member(data, key); v && v->is_boolean()) return v->get<bool>();
  return std::nullopt;
}

// Negative numbers and fractions, such as -1 or 2.5, are not unsigned, so they give none and the
// caller's field stays as it was.
std::optional<std::uint32_t> count_of(const nlohmann::json& data, const char* key) {
  if (auto* v = member(data, key); v && is_non_negative_integer(*v)) return low_32_bits(*v);
  return std::nullopt;
}

void set_flag(const nlohmann::json& data, const char* key, bool& field) {
  if (auto flag = flag_of(data, key)) field = *flag;
}

void set_count(const nlohmann::json& data, const char* key, std::uint32_t& field) {
  if (auto count = count_of(data, key)) field = *count;
}

// Any number is accepted here, negative or integer alike, and is converted to double.
void set_real(const nlohmann::json& data, const char* key, double& field) {
  if (auto* v = member(data, key); v && v->is_number()) field = v->get<double>();
}

// The elements that read as records, in order; the others are left out.
template <class Record, class ReadFn>
std::vector<Record> readable_elements(const nlohmann::json& array, ReadFn read) {
  std::vector<Record> out;
  out.reserve(array.size());
  for (const auto& element : array) {
    auto record = read(element);
    // A failing element is dropped on its own, so one bad entry does not empty the list; an empty
    // array gives an empty list.
    if (record.ok()) out.push_back(std::move(record).value());
  }
  return out;
}

}  // namespace

std::string request_line(std::string_view method) {
  // The default object type keeps keys sorted, so insertion order does not matter and the text
  // always comes out as id, jsonrpc, method.
  nlohmann::json object = nlohmann::json::object();
  object["id"] = 0;
  object["jsonrpc"] = "2.0";
  object["method"] = method;
  return dump_line(object);
}

std::string notification_line(std::string_view method, const nlohmann::json& params) {
  nlohmann::json object = nlohmann::json::object();
  object["jsonrpc"] = "2.0";
  object["method"] = method;
  object["params"] = params;
  return dump_line(object);
}

std::optional<Notification> as_notification(const JsonRpcResponse& message) {
  // A message with an id answers a request, so it is never a notification, even when its result
  // names a method.
  if (message.id.has_value() || !message.result.has_value()) return std::nullopt;
  const nlohmann::json& result = *message.result;
  if (!result.is_object()) return std::nullopt;
  auto it = result.find("method");
  if (it == result.end() || !it->is_string()) return std::nullopt;
  // The Notification holds references into `message`, so it must not outlive that message.
  return Notification{it->get_ref<const std::string&>(), result};
}

void apply_started(SidecarState& state) {
  state.running = true;
  state.last_error.reset();
}

void apply_error(SidecarState& state, const std::string& message) {
  state.last_error = message;
  // Any error marks the daemon as stopped, but authenticated is cleared only when the text
  // contains "Not authenticated"; other errors leave it as it was.
  state.running = false;
  if (message.find("Not authenticated") != std::string::npos) state.authenticated = false;
}

void apply_status_update(SidecarState& state, const nlohmann::json& data) {
  // Every report, even one with no usable keys, empties the cached answers and moves figures_read
  // on by one, for example from 7 to 8, so answers built from older figures are dropped.
  state.answers = StatusAnswers{state.answers.figures_read + 1, {}, {}, {}, {}};
  set_flag(data, "running", state.running);
  set_flag(data, "authenticated", state.authenticated);
  set_flag(data, "paused", state.paused);
  set_count(data, "active_runs", state.active_runs);
  set_count(data, "total_ticks", state.total_ticks);
  set_real(data, "total_hours", state.total_hours);
  set_real(data, "current_session_hours", state.current_session_hours);
  set_count(data, "session_count", state.session_count);

  if (auto* v = member(data, "activity_breakdown"); v && v->is_object()) {
    std::unordered_map<std::string, std::uint32_t> breakdown;
    for (const auto& [key, value] : v->items()) {
      // The breakdown is replaced as a whole, keeping only non-negative integer entries:
      // {"a":3,"b":-1} becomes {a:3}.
      if (is_non_negative_integer(value)) breakdown.emplace(key, low_32_bits(value));
    }
    state.activity_breakdown = std::move(breakdown);
  }
  if (auto* v = member(data, "day_activity"); v && v->is_array()) {
    state.day_activity = readable_elements<DayActivityRun>(*v, day_activity_run_from_value);
  }
  if (auto* v = member(data, "active_stream_summaries"); v && v->is_array()) {
    state.active_stream_summaries =
        readable_elements<LocalStreamSummary>(*v, local_stream_summary_from_value);
  }
  // Only this field and leverage_ratio can be cleared: an explicit null resets them, while an
  // absent key or another type keeps the old value. For tracked_minutes_today, a null leaves the
  // old value.
  if (auto* v = member(data, "sessions_with_blocks")) {
    if (v->is_array()) {
      state.sessions_with_blocks =
          readable_elements<SessionWithBlocks>(*v, session_with_blocks_from_value);
    } else if (v->is_null()) {
      state.sessions_with_blocks.reset();
    }
  }
  if (auto* v = member(data, "tracked_minutes_today"); v && v->is_number()) {
    state.tracked_minutes_today = v->get<double>();
  }
  if (auto* v = member(data, "leverage_ratio")) {
    if (v->is_number()) {
      state.leverage_ratio = v->get<double>();
    } else if (v->is_null()) {
      state.leverage_ratio.reset();
    }
  }
  if (auto* v = member(data, "sessions_generated_at"); v && v->is_string()) {
    state.sessions_generated_at = v->get<std::string>();
  }
  // A report clears any earlier error, but it sets running only when it carries that key.
  state.last_error.reset();
}

StderrPhrase scan_stderr_line(std::string_view line) {
  // The phrases are found as substrings and checked in this order, so a line holding both counts
  // as authenticated_as.
  if (line.find("Authenticated as") != std::string_view::npos) return StderrPhrase::authenticated_as;
  if (line.find("Daemon started successfully") != std::string_view::npos) {
    return StderrPhrase::daemon_started;
  }
  return StderrPhrase::none;
}

void apply_stderr_phrase(SidecarState& state, StderrPhrase phrase) {
  switch (phrase) {
    case StderrPhrase::authenticated_as:
      state.authenticated = true;
      state.last_error.reset();
      break;
    case StderrPhrase::daemon_started:
      state.running = true;
      state.last_error.reset();
      break;
    case StderrPhrase::none:
      break;
  }
}

}  // namespace fw
