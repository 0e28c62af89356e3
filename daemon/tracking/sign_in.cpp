#include "tracking/sign_in.hpp"

#include "commands/cli_json.hpp"

namespace fw::daemon {

SignIn read_sign_in() {
  auto path = cli_json_path();
  if (!path) return SignIn{false, {}, path.error()};
  auto stored = read_stored_auth_state(*path);
  // The reader's texts may quote the file, API key included: not passed on.
  if (!stored) return SignIn{false, {}, "cli.json could not be read"};
  if (!stored->has_value()) return SignIn{false, {}, "no sign-in stored"};
  return SignIn{true, (*stored)->email, {}};
}

std::string authenticated_line(const SignIn& sign_in) {
  std::string line = "Authenticated as ";
  for (char c : sign_in.email) {
    const auto u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  return line;
}

std::string not_authenticated_message(const SignIn& sign_in) {
  return "Not authenticated: " + sign_in.reason;
}

}  // namespace fw::daemon
