/*
 * Declares the work-block record and its JsonRecord specialization, a tuple that names each member
 * with its JSON key; the generic codec reads and writes the record through that tuple. Nested
 * streams reuse StreamSummary's own record, and two fields take custom writers from
 * record_field_writers.
 */
#pragma once
// One work block of a session, with the agent streams that worked in it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sidecar/record_field_writers.hpp"
#include "sidecar/stream_summary.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

// Defaulted equality compares every member, the nested stream list included, and compares the
// doubles by exact value.
struct WorkBlockSummary {
  std::string id;
  std::optional<std::string> tool;
  std::optional<std::string> workspace_fingerprint;
  std::optional<std::string> canonical_repo_name;
  std::optional<std::string> project_id;
  std::optional<std::string> project_display_name;
  std::optional<std::string> billing_status;
  std::optional<nlohmann::json> work_signature;
  std::string effective_started_at;
  std::string effective_ended_at;
  // Both minute totals default to zero and are not optional, unlike the token and line counts.
  double effective_minutes = 0;
  double auto_minutes = 0;
  std::uint32_t tick_count = 0;
  std::optional<std::int64_t> lines_added;
  std::optional<std::int64_t> lines_deleted;
  std::optional<std::int64_t> files_changed;
  std::optional<std::int64_t> tokens_input;
  std::optional<std::int64_t> tokens_output;
  std::optional<std::int64_t> tokens_cached;
  std::optional<std::int64_t> tokens_cache_write_5m;
  std::optional<std::int64_t> tokens_cache_write_1h;
  std::optional<std::int64_t> tokens_reasoning;
  std::optional<std::string> model;
  std::optional<std::string> model_provider;
  std::optional<double> estimated_cost_usd;
  std::optional<bool> has_unpriced_usage;
  // An absent list differs from an empty one, and equality tells the two apart.
  std::optional<std::vector<StreamSummary>> streams;

  bool operator==(const WorkBlockSummary&) const = default;
};

template <>
struct JsonRecord<WorkBlockSummary> {
  using B = WorkBlockSummary;
  static constexpr std::string_view name = "WorkBlockSummary";
  // Each descriptor pairs a member pointer with its key. work_signature and has_unpriced_usage
  // take custom writers, and streams goes through StreamSummary's record.
  static constexpr std::tuple fields{
      json_field<&B::id>("id"),
      json_field<&B::tool>("tool"),
      json_field<&B::workspace_fingerprint>("workspace_fingerprint"),
      json_field<&B::canonical_repo_name>("canonical_repo_name"),
      json_field<&B::project_id>("project_id"),
      json_field<&B::project_display_name>("project_display_name"),
      json_field<&B::billing_status>("billing_status"),
      json_field<&B::work_signature, serialize_work_signature_field>("work_signature"),
      json_field<&B::effective_started_at>("effective_started_at"),
      json_field<&B::effective_ended_at>("effective_ended_at"),
      json_field<&B::effective_minutes>("effective_minutes"),
      json_field<&B::auto_minutes>("auto_minutes"),
      json_field<&B::tick_count>("tick_count"),
      json_field<&B::lines_added>("lines_added"),
      json_field<&B::lines_deleted>("lines_deleted"),
      json_field<&B::files_changed>("files_changed"),
      json_field<&B::tokens_input>("tokens_input"),
      json_field<&B::tokens_output>("tokens_output"),
      json_field<&B::tokens_cached>("tokens_cached"),
      json_field<&B::tokens_cache_write_5m>("tokens_cache_write_5m"),
      json_field<&B::tokens_cache_write_1h>("tokens_cache_write_1h"),
      json_field<&B::tokens_reasoning>("tokens_reasoning"),
      json_field<&B::model>("model"),
      json_field<&B::model_provider>("model_provider"),
      json_field<&B::estimated_cost_usd>("estimated_cost_usd"),
      json_field<&B::has_unpriced_usage, serialize_has_unpriced_usage_field>("has_unpriced_usage"),
      json_field<&B::streams>("streams"),
  };
};

// A session's "work_blocks": an array gives one block per element (the
// first that fails fails the list); any other value, null included, fails.
Result<std::vector<WorkBlockSummary>> work_block_summary_vec_from_value(
    const nlohmann::json& value);

// One overload for a block and one for a list, so callers need not name JsonCodec.
void write_json(std::string& out, const WorkBlockSummary& block);
void write_json(std::string& out, const std::vector<WorkBlockSummary>& blocks);

}  // namespace fw
