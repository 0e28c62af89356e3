/*
 * Declares the two stream records and binds each to the generic JSON record machinery through a
 * JsonRecord specialization that gives a name and a tuple of field descriptors. Both
 * specializations take the shared fields from one template, so a change there reaches both records
 * alike. The local record appends its three placing fields after the shared ones. The parse and
 * write functions declared at the end go through these descriptors.
 */
#pragma once
// The daemon's agent streams. Both records share their first sixteen
// fields: `StreamSummary` is a stream inside a work block,
// `LocalStreamSummary` a currently tracked stream ("active_stream_summaries")
// with three more fields that place it.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "sidecar/record_field_writers.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct StreamSummary {
  std::string stream_id;
  std::optional<std::string> parent_stream_id;
  std::string tool;
  std::string label;
  std::optional<std::string> session_file_id;
  std::optional<std::string> run_id;
  std::optional<std::string> agent_id;
  std::string started_at;
  std::string ended_at;  // also for a stream that is still running
  std::uint32_t tick_count = 0;
  std::optional<std::int64_t> tokens_input;
  std::optional<std::int64_t> tokens_output;
  std::optional<std::int64_t> tokens_cached;
  std::optional<std::int64_t> tokens_reasoning;
  // Kept as a raw JSON value and written through serialize_work_signature_field rather than the
  // default field writer.
  std::optional<nlohmann::json> work_signature;
  std::string status;

  // Defaulted equality compares all sixteen members in declaration order, the JSON work signature
  // included.
  bool operator==(const StreamSummary&) const = default;
};

// The first sixteen members must keep the same names and types as in StreamSummary, because
// stream_summary_fields<S> reaches them by member pointer.
struct LocalStreamSummary {
  std::string stream_id;
  std::optional<std::string> parent_stream_id;
  std::string tool;
  std::string label;
  std::optional<std::string> session_file_id;
  std::optional<std::string> run_id;
  std::optional<std::string> agent_id;
  std::string started_at;
  std::string ended_at;
  std::uint32_t tick_count = 0;
  std::optional<std::int64_t> tokens_input;
  std::optional<std::int64_t> tokens_output;
  std::optional<std::int64_t> tokens_cached;
  std::optional<std::int64_t> tokens_reasoning;
  std::optional<nlohmann::json> work_signature;
  std::string status;
  // These three are appended after the shared sixteen in the field tuple below.
  std::optional<std::string> workspace_fingerprint;
  std::optional<std::string> canonical_repo_name;
  std::optional<std::string> project_name;

  bool operator==(const LocalStreamSummary&) const = default;
};

// The sixteen fields both stream records share, in their order.
template <class S>
constexpr auto stream_summary_fields() {
  // Each descriptor pairs a member pointer with its JSON key, and the function is constexpr so the
  // specializations can hold the result as a static constexpr member; only work_signature takes a
  // custom writer.
  return std::tuple{
      json_field<&S::stream_id>("stream_id"),
      json_field<&S::parent_stream_id>("parent_stream_id"),
      json_field<&S::tool>("tool"),
      json_field<&S::label>("label"),
      json_field<&S::session_file_id>("session_file_id"),
      json_field<&S::run_id>("run_id"),
      json_field<&S::agent_id>("agent_id"),
      json_field<&S::started_at>("started_at"),
      json_field<&S::ended_at>("ended_at"),
      json_field<&S::tick_count>("tick_count"),
      json_field<&S::tokens_input>("tokens_input"),
      json_field<&S::tokens_output>("tokens_output"),
      json_field<&S::tokens_cached>("tokens_cached"),
      json_field<&S::tokens_reasoning>("tokens_reasoning"),
      json_field<&S::work_signature, serialize_work_signature_field>("work_signature"),
      json_field<&S::status>("status"),
  };
}

// Uses the shared list unchanged: the stream record has no fields of its own.
template <>
struct JsonRecord<StreamSummary> {
  static constexpr std::string_view name = "StreamSummary";
  static constexpr auto fields = stream_summary_fields<StreamSummary>();
};

template <>
struct JsonRecord<LocalStreamSummary> {
  using S = LocalStreamSummary;
  static constexpr std::string_view name = "LocalStreamSummary";
  // tuple_cat joins the shared sixteen descriptors and the three placing ones into one
  // nineteen-element tuple, so the shared part stays identical to StreamSummary's.
  static constexpr auto fields = std::tuple_cat(stream_summary_fields<S>(),
                                                std::tuple{
                                                    json_field<&S::workspace_fingerprint>("workspace_fingerprint"),
                                                    json_field<&S::canonical_repo_name>("canonical_repo_name"),
                                                    json_field<&S::project_name>("project_name"),
                                                });
};

// Reads one tracked stream from an already parsed value; any failure comes back in the Result.
Result<LocalStreamSummary> local_stream_summary_from_value(const nlohmann::json& value);

// A work block's "streams": null gives none, an array one stream per
// element (the first that fails fails the whole value), anything else fails.
Result<std::optional<std::vector<StreamSummary>>> stream_summary_vec_from_value(
    const nlohmann::json& value);

// One overload per record and per vector of records, so callers write JSON without naming
// JsonCodec.
void write_json(std::string& out, const StreamSummary& stream);
void write_json(std::string& out, const std::vector<StreamSummary>& streams);
void write_json(std::string& out, const LocalStreamSummary& stream);
void write_json(std::string& out, const std::vector<LocalStreamSummary>& streams);

}  // namespace fw
