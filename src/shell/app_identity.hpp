#pragma once
// Who the application says it is: the names and the version that the shell
// reports as the application's own.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // after "-", empty when absent
  std::string build;        // after "+", empty when absent

  bool operator==(const SemanticVersion&) const = default;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]": decimal numbers without leading zeros;
// PRE and BUILD are dot-separated non-empty identifiers of [0-9A-Za-z-],
// numeric pre-release identifiers without leading zeros.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct AppIdentity {
  std::string product_name;
  std::string version;  // as text
  SemanticVersion semantic_version;
  std::string identifier;
  std::string package_name;
  std::string authors;
  std::string description;
  std::string build_unit_name;
};

// The identity of this application; fails only if its fixed version text
// does not parse.
Result<AppIdentity> make_app_identity();

}  // namespace fw
