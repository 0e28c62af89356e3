/*
 * Reads and writes SessionWithBlocks and lists of them through the generic JSON codec, which the
 * header's field table drives in both directions.
 */
#include "sidecar/session_with_blocks.hpp"

namespace fw {

Result<SessionWithBlocks> session_with_blocks_from_value(const nlohmann::json& value) {
  return json_from_value<SessionWithBlocks>(value);
}

void write_json(std::string& out, const SessionWithBlocks& session) {
  JsonCodec<SessionWithBlocks>::write(out, session);
}

void write_json(std::string& out, const std::vector<SessionWithBlocks>& sessions) {
  JsonCodec<std::vector<SessionWithBlocks>>::write(out, sessions);
}

}  // namespace fw
