#pragma once
// One call of an application command as the shell's bridge delivers it, and
// the way its answer goes back. The GTK bridge and the tests both build
// calls of this shape and hand them to `invoke_handler`.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_handle.hpp"

namespace fw {

// Carries one answer back to the calling page. `resolve` gets compact JSON
// text (the page's promise resolves with that value), `reject` a plain text
// (the promise rejects with it). Either may be called from any thread of the
// runtime. Commands never call it directly: they answer through
// `CommandReply`, which makes sure only the first answer is passed on.
//
// A responder destroyed without an answer (the process quits while the task
// runs, or a task ends by an exception) is the bridge's business: its
// destructor may reject the page's promise or simply release the kept reply.
class CommandResponder {
 public:
  virtual ~CommandResponder() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string text) = 0;
};

// The pages send one JSON value (normally an object) with every call; a
// bridge that was handed a binary body delivers the bytes instead.
using CommandRawBytes = std::vector<std::uint8_t>;
using CommandArguments = std::variant<nlohmann::json, CommandRawBytes>;

struct CommandCall {
  std::string command;                    // as called: case and blanks matter
  CommandArguments arguments = nlohmann::json::object();
  std::string window_label;               // "popup", "detail", "settings"
  AppHandle app;                          // never null
  std::unique_ptr<CommandResponder> responder;
};

// Holds a call's responder and passes exactly one answer on: the first
// `resolve` or `reject` is delivered, every later one is ignored.
class CommandReply {
 public:
  explicit CommandReply(std::unique_ptr<CommandResponder> responder)
      : responder_(std::move(responder)) {}

  void resolve(std::string json_text) {
    if (auto r = std::move(responder_)) r->resolve(std::move(json_text));
  }
  void reject(std::string text) {
    if (auto r = std::move(responder_)) r->reject(std::move(text));
  }
  bool answered() const { return responder_ == nullptr; }

 private:
  std::unique_ptr<CommandResponder> responder_;
};

}  // namespace fw
