#pragma once
// The account backend's answer to a key check with a 2xx status.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct VerifyApiKeyResponse {
  bool ok = false;
  std::optional<std::string> email;
  std::optional<std::string> user_id;
  std::optional<std::string> error;

  bool operator==(const VerifyApiKeyResponse&) const = default;
};

template <>
struct JsonRecord<VerifyApiKeyResponse> {
  static constexpr std::string_view name = "VerifyApiKeyResponse";
  static constexpr std::tuple fields{
      json_field<&VerifyApiKeyResponse::ok>("ok"),
      json_field<&VerifyApiKeyResponse::email>("email"),
      json_field<&VerifyApiKeyResponse::user_id>("user_id"),
      json_field<&VerifyApiKeyResponse::error>("error"),
  };
};

// The whole body as one JSON value, white space around it allowed: `ok`
// required, the rest optional (null is none), a repeated key refused, or an
// array of exactly four elements.
Result<VerifyApiKeyResponse> verify_api_key_response_from_body(std::string_view body);

}  // namespace fw
