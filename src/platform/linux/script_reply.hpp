#pragma once
// One page call's pending answer: the script message reply that WebKit hands
// the handler, kept until the command has finished. Answers may come from
// any thread; the reply itself is only touched on the main thread.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/sent_answers.hpp"

namespace fw::gtk {

class ScriptReply {
 public:
  // Takes a reference of its own on `reply` and on `context` (the context
  // the message's value lives in, used to build the answer's value).
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  // An unanswered reply is released (on the main thread); WebKit then
  // settles the page's promise itself.
  ~ScriptReply();
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  // Resolves the page's promise with `json_text` itself (a string the
  // page's bridge parses).
  void resolve(std::string json_text);
  // The page holds `held` for call `key`: the answer goes through `sent`
  // (see SentAnswers), so that one equal to the held one is not sent again.
  void reply_through(std::shared_ptr<SentAnswers> sent, std::string key, HeldTag held);
  // Rejects the page's promise with an Error whose message is the JSON
  // text of `text` (a string the page's bridge parses), so that the whole
  // text arrives, NULs included.
  void reject(std::string text);

 private:
  struct Pending;
  Pending* take();

  Pending* pending_;
};

}  // namespace fw::gtk
