#pragma once
// Whether a user is signed in, from the credential file the application
// writes at sign-in (~/.config/ferrowatch/cli.json). The daemon only reads
// it: it contacts no server and keeps the API key nowhere.

#include <string>

namespace fw::daemon {

struct SignIn {
  bool authenticated = false;
  std::string email;   // when authenticated; may be empty
  std::string reason;  // when not: a short text without any of the file's content
};

SignIn read_sign_in();

// "Authenticated as <email>", the e-mail's control characters replaced so
// that it stays one line.
std::string authenticated_line(const SignIn& sign_in);

// "Not authenticated: <reason>".
std::string not_authenticated_message(const SignIn& sign_in);

}  // namespace fw::daemon
