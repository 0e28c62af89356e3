#pragma once
// What a view's page already holds of the answers to its repeated calls, so
// that an answer equal to the last one crosses to the web process as a few
// bytes instead of the whole text.
//
// A page that asks to be spared repeats sends, with each such call, the tag
// of the answer text it holds for that call (none at first). The reply text
// is then either
//   "=<tag>"          the answer is the text the page holds under <tag>, or
//   "<tag>:<text>"    the answer is <text>, which the page holds as <tag> from now on.
// Tags are unique for the life of the view, and replies are made in the
// order the page receives them (on the main thread), so the tag the page
// holds for a call is always the one recorded here last: a tag the page
// names either matches the recorded text or the whole text is sent.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace fw {

class ReplyMemo {
 public:
  // The reply text for `answer` to call `key` of a page that holds the
  // answer tagged `held` (none: holds nothing for it).
  std::string reply_text(const std::string& key, std::optional<std::uint64_t> held, std::string answer);
  // A new document holds nothing: the recorded texts go, tags stay unique.
  void forget_texts() { sent_.clear(); }

 private:
  struct Sent {
    std::uint64_t tag = 0;
    std::string text;
  };
  std::uint64_t last_tag_ = 0;
  std::unordered_map<std::string, Sent> sent_;
};

}  // namespace fw
