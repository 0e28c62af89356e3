#pragma once
// The envelope of one line of the daemon's standard output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct JsonRpcResponse {
  std::string jsonrpc;                    // protocol version, never compared
  std::optional<nlohmann::json> result;   // a notification's method and data
  std::optional<nlohmann::json> error;    // read and held, never consulted
  std::optional<std::uint64_t> id;        // present on answers to requests

  bool operator==(const JsonRpcResponse&) const = default;
};

template <>
struct JsonRecord<JsonRpcResponse> {
  static constexpr std::string_view name = "JsonRpcResponse";
  static constexpr std::tuple fields{
      json_field<&JsonRpcResponse::jsonrpc>("jsonrpc"),
      json_field<&JsonRpcResponse::result>("result"),
      json_field<&JsonRpcResponse::error>("error"),
      json_field<&JsonRpcResponse::id>("id"),
  };
};

// Reads one line: an object, or an array of exactly its four fields, with
// only JSON white space around it. A field key twice in the line fails it;
// inside `result` and `error` a repeated key keeps its last value. Other
// members are checked for syntax and dropped.
Result<JsonRpcResponse> json_rpc_response_from_str(std::string_view line);

}  // namespace fw
