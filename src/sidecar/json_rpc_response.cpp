/*
 * Reads one daemon output line through the generic JsonRpcResponse text reader.
 */
#include "sidecar/json_rpc_response.hpp"

#include "util/json_text_reader.hpp"

namespace fw {

Result<JsonRpcResponse> json_rpc_response_from_str(std::string_view line) {
  return json_from_text<JsonRpcResponse>(line);
}

}  // namespace fw
