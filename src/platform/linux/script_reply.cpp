#include "platform/linux/script_reply.hpp"

#include <utility>

#include "platform/linux/gobject_util.hpp"

namespace fw::gtk {

struct ScriptReply::Pending {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  ~Pending() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : pending_(new Pending{webkit_script_message_reply_ref(reply),
                           static_cast<JSCContext*>(g_object_ref(context))}) {}

ScriptReply::~ScriptReply() {
  if (Pending* p = take()) invoke_on_main([p] { delete p; });
}

ScriptReply::Pending* ScriptReply::take() { return std::exchange(pending_, nullptr); }

void ScriptReply::resolve(std::string json_text) {
  Pending* p = take();
  if (p == nullptr) return;
  invoke_on_main([p, text = std::move(json_text)] {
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
  invoke_on_main([p, message = std::move(text)] {
    webkit_script_message_reply_return_error_message(p->reply, message.c_str());
    delete p;
  });
}

}  // namespace fw::gtk
