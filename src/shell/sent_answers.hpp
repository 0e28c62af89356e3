#pragma once
// The answers the shell sent to a view's repeated calls, so that an answer
// equal to the one the page holds crosses to the web process as a few bytes
// instead of the whole text.
//
// A page that holds answers sends, with each such call, "held": the tag of
// the answer it holds for that call (null: none yet). The reply text is then
// either
//   "=<tag>"          the answer is the one the page holds under <tag>, or
//   "<tag>:<text>"    the answer is <text>, which the page holds under <tag> from now on.
// Tags are unique for the life of the view, and replies are made in the
// order the page receives them (on the main thread), so the tag the page
// holds for a call is always the one sent here last: a held tag either
// names the text sent last or the whole text is sent.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace fw {

// The tag of the answer a page holds for one of its calls; none when it
// holds none yet.
using HeldTag = std::optional<std::uint64_t>;

class SentAnswers {
 public:
  // The reply text for `answer` to call `key` of a page that holds `held`.
  std::string reply_text(const std::string& key, HeldTag held, std::string answer);
  // A new document holds nothing: the texts sent go, tags stay unique.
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
