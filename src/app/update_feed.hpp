#pragma once
// The update feed and what it says to this build. The feed is one small
// JSON object, {"version": "1.5.0", "url": "https://..."} ("url", the page
// to get the version from, may be left out). Nothing is downloaded or
// installed: the user is told whether a newer version exists.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app_identity.hpp"
#include "util/result.hpp"

namespace fw {

inline constexpr std::string_view RUNNING_VERSION = "1.4.21";

// Precedence of two versions (shell/app_identity.hpp reads them): <0, 0,
// >0. Build metadata does not count; a pre-release comes before its release.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

struct UpdateOffer {
  bool newer = false;       // the feed's version is above the running one
  std::string version;      // as the feed wrote it
  std::optional<std::string> url;
};

// Reads the feed's text and compares its version with `running`. Fails with
// "The update feed is not readable: {}" when it is not such an object.
Result<UpdateOffer> judge_update_feed(std::string_view feed_text, std::string_view running = RUNNING_VERSION);

// What the user is shown: a headline and one more sentence.
struct UpdateMessage {
  std::string headline;
  std::string detail;
};
UpdateMessage update_message(const UpdateOffer& offer, std::string_view running = RUNNING_VERSION);
UpdateMessage update_failure_message(std::string_view error);

}  // namespace fw
