/*
 * Entry points that parse a session's block list and write blocks as JSON, each delegating to the
 * generic codec for the exact type.
 */
#include "sidecar/work_block_summary.hpp"

namespace fw {

Result<std::vector<WorkBlockSummary>> work_block_summary_vec_from_value(
    const nlohmann::json& value) {
  return json_from_value<std::vector<WorkBlockSummary>>(value);
}

void write_json(std::string& out, const WorkBlockSummary& block) {
  JsonCodec<WorkBlockSummary>::write(out, block);
}

void write_json(std::string& out, const std::vector<WorkBlockSummary>& blocks) {
  JsonCodec<std::vector<WorkBlockSummary>>::write(out, blocks);
}

}  // namespace fw
