/*
 * Out-of-line entry points that read stream records from parsed JSON and write them as JSON text,
 * each handing off to the generic record codec for the exact type, whose keys come from the
 * header's field lists.
 */
#include "sidecar/stream_summary.hpp"

namespace fw {

Result<LocalStreamSummary> local_stream_summary_from_value(const nlohmann::json& value) {
  return json_from_value<LocalStreamSummary>(value);
}

Result<std::optional<std::vector<StreamSummary>>> stream_summary_vec_from_value(
    const nlohmann::json& value) {
  return json_from_value<std::optional<std::vector<StreamSummary>>>(value);
}

void write_json(std::string& out, const StreamSummary& stream) {
  JsonCodec<StreamSummary>::write(out, stream);
}

void write_json(std::string& out, const std::vector<StreamSummary>& streams) {
  JsonCodec<std::vector<StreamSummary>>::write(out, streams);
}

void write_json(std::string& out, const LocalStreamSummary& stream) {
  JsonCodec<LocalStreamSummary>::write(out, stream);
}

void write_json(std::string& out, const std::vector<LocalStreamSummary>& streams) {
  JsonCodec<std::vector<LocalStreamSummary>>::write(out, streams);
}

}  // namespace fw
