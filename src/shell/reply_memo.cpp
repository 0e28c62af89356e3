/*
 * Builds the reply for a repeated call. It returns "=<tag>" when the page already holds this exact
 * text under the recorded tag, and otherwise "<tag>:<text>", taking a fresh tag only when the text
 * changed.
 */
#include "shell/reply_memo.hpp"

#include <utility>

namespace fw {

std::string ReplyMemo::reply_text(const std::string& key, std::optional<std::uint64_t> held, std::string answer) {
  Sent& sent = sent_[key];
  const bool recorded = sent.tag != 0 && sent.text == answer;
  if (recorded && held == sent.tag) return "=" + std::to_string(sent.tag);
  if (!recorded) {
    sent.tag = ++last_tag_;
    sent.text = answer;
  }
  std::string reply = std::to_string(sent.tag);
  reply += ':';
  reply += answer;
  return reply;
}

}  // namespace fw
