#include "commands/auth_state.hpp"

#include "util/json_text_reader.hpp"

namespace fw {

Result<AuthState> auth_state_from_str(std::string_view text) {
  return json_from_text<AuthState>(text);
}

std::string auth_state_to_string(const AuthState& state) {
  std::string out;
  write_json(out, state);
  return out;
}

}  // namespace fw
