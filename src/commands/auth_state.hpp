#pragma once
// The stored sign-in: the compact JSON text of this record is what the
// credential file holds under "auth_state".

#include <string>
#include <string_view>
#include <tuple>

#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

struct AuthState {
  std::string api_key;
  std::string user_id;
  std::string email;             // may be empty
  std::string authenticated_at;  // RFC 3339 UTC, written only

  bool operator==(const AuthState&) const = default;
};

template <>
struct JsonRecord<AuthState> {
  static constexpr std::string_view name = "AuthState";
  static constexpr std::tuple fields{
      json_field<&AuthState::api_key>("apiKey"),
      json_field<&AuthState::user_id>("userId"),
      json_field<&AuthState::email>("email"),
      json_field<&AuthState::authenticated_at>("authenticatedAt"),
  };
};

// Strict: all four keys, each a string (null refused), a repeated key
// refused, unknown keys skipped, or an array of exactly four strings; only
// white space around the value.
Result<AuthState> auth_state_from_str(std::string_view text);

// Compact JSON, the four keys in declared order.
std::string auth_state_to_string(const AuthState& state);

}  // namespace fw
