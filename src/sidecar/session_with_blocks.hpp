/*
 * Declares the SessionWithBlocks record and the field table that ties each member to its JSON key
 * for the generic reader and writer. Every member appears in the table once, and
 * has_unpriced_usage is the only one given its own writer, the one from record_field_writers.hpp
 * that writes true, false or null. The nested WorkBlockSummary list comes from its own header and
 * is read with the session, which is why a failing block fails the session.
 */
#pragma once
// One session of tracked coding time with its work blocks (an element of
// the "sessions_with_blocks" member of a "statusUpdate"). A failure anywhere
// inside, down to one stream of one block, fails the whole session.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sidecar/record_field_writers.hpp"
#include "sidecar/work_block_summary.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct SessionWithBlocks {
  std::string id;
  std::string started_at;
  std::optional<std::string> ended_at;
  bool is_active = false;
  std::optional<std::string> source;
  double auto_minutes = 0;
  double tracked_in_window = 0;
  std::uint32_t tick_count = 0;
  std::optional<double> leverage_ratio;
  std::optional<double> attention_seconds;
  std::optional<double> output_unlocked_seconds;
  std::optional<double> session_quality_score;
  std::optional<double> estimated_cost_usd;
  std::optional<bool> has_unpriced_usage;
  std::vector<WorkBlockSummary> work_blocks;  // may be empty, never null

  bool operator==(const SessionWithBlocks&) const = default;
};

// Specialising JsonRecord gives the codec this type's name and its members, each paired with its
// JSON key.
template <>
struct JsonRecord<SessionWithBlocks> {
  using S = SessionWithBlocks;
  static constexpr std::string_view name = "SessionWithBlocks";
  static constexpr std::tuple fields{
      json_field<&S::id>("id"),
      json_field<&S::started_at>("started_at"),
      json_field<&S::ended_at>("ended_at"),
      json_field<&S::is_active>("is_active"),
      json_field<&S::source>("source"),
      json_field<&S::auto_minutes>("auto_minutes"),
      json_field<&S::tracked_in_window>("tracked_in_window"),
      json_field<&S::tick_count>("tick_count"),
      json_field<&S::leverage_ratio>("leverage_ratio"),
      json_field<&S::attention_seconds>("attention_seconds"),
      json_field<&S::output_unlocked_seconds>("output_unlocked_seconds"),
      json_field<&S::session_quality_score>("session_quality_score"),
      json_field<&S::estimated_cost_usd>("estimated_cost_usd"),
      json_field<&S::has_unpriced_usage, serialize_has_unpriced_usage_field>("has_unpriced_usage"),
      json_field<&S::work_blocks>("work_blocks"),
  };
};

// apply_status_update calls this through readable_elements, so a session that fails to read is
// dropped from the list instead of failing the whole report.
Result<SessionWithBlocks> session_with_blocks_from_value(const nlohmann::json& value);

void write_json(std::string& out, const SessionWithBlocks& session);
void write_json(std::string& out, const std::vector<SessionWithBlocks>& sessions);

}  // namespace fw
