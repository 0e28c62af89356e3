/*
 * Same reply rule as ReplyMemo: "=<tag>" when the page holds the recorded unchanged text, else
 * "<tag>:<text>", with a new tag only on changed text.
 */
#include "shell/sent_answers.hpp"

#include <utility>

namespace fw {

std::string SentAnswers::reply_text(const std::string& key, HeldTag held, std::string answer) {
  Sent& sent = sent_[key];
  const bool same = sent.tag != 0 && sent.text == answer;
  if (same && held == sent.tag) return "=" + std::to_string(sent.tag);
  if (!same) {
    sent.tag = ++last_tag_;
    sent.text = std::move(answer);
  }
  std::string reply = std::to_string(sent.tag);
  reply += ':';
  reply += sent.text;
  return reply;
}

}  // namespace fw
