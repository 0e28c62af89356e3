#include "platform/linux/script_reply.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/linux/gobject_util.hpp"

namespace fw::gtk {

struct ScriptReply::Pending {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  // Set for a call whose page holds answers; only used on the main thread.
  std::shared_ptr<SentAnswers> sent;
  std::string key;
  HeldTag held;

  ~Pending() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : pending_(new Pending{webkit_script_message_reply_ref(reply),
                           static_cast<JSCContext*>(g_object_ref(context)), nullptr, {}, std::nullopt}) {}

ScriptReply::~ScriptReply() {
  if (Pending* p = take()) invoke_on_main([p] { delete p; });
}

ScriptReply::Pending* ScriptReply::take() { return std::exchange(pending_, nullptr); }

void ScriptReply::reply_through(std::shared_ptr<SentAnswers> sent, std::string key, HeldTag held) {
  if (pending_ == nullptr) return;
  pending_->sent = std::move(sent);
  pending_->key = std::move(key);
  pending_->held = held;
}

void ScriptReply::resolve(std::string json_text) {
  Pending* p = take();
  if (p == nullptr) return;
  invoke_on_main([p, text = std::move(json_text)]() mutable {
    if (p->sent) text = p->sent->reply_text(p->key, p->held, std::move(text));
    // The page gets the JSON text and parses it: WebKit's hand-over of an
    // object value to the web process does not keep the order of its keys.
    JSCValue* value = jsc_value_new_string(p->context, text.c_str());
    webkit_script_message_reply_return_value(p->reply, value);
    g_object_unref(value);
    delete p;
  });
}

void ScriptReply::reject(std::string text) {
  Pending* p = take();
  if (p == nullptr) return;
  // WebKit takes the message as a C string read as UTF-8: a NUL would cut
  // the text there, and bytes that are not UTF-8 would empty it. The page
  // gets the JSON text of the refusal instead (pure ASCII escapes for
  // every control character, invalid bytes as U+FFFD) and its bridge reads
  // the whole text back from it, as it parses a result's JSON text.
  std::string message = nlohmann::json(std::move(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  invoke_on_main([p, message = std::move(message)] {
    webkit_script_message_reply_return_error_message(p->reply, message.c_str());
    delete p;
  });
}

}  // namespace fw::gtk
