#pragma once
// One of the application's windows: a GTK toplevel holding a WebKit web view
// that shows a built-in page. Windows are built, shown and torn down on the
// main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/window_specs.hpp"
#include "shell/reply_memo.hpp"

namespace fw::gtk {

class WebWindow;

// What a window reports to its owner, on the main thread.
struct WebWindowHooks {
  std::function<void(WebWindow&, bool focused)> focus_changed;
  // A page message for the bridge; the handler answers `reply` (now or later).
  std::function<void(WebWindow&, JSCValue* message, WebKitScriptMessageReply* reply)> message;
  // A new document was committed (its subscriptions start empty).
  std::function<void(WebWindow&)> document_committed;
  std::function<void(WebWindow&)> load_finished;
  // The toplevel is being destroyed; the owner drops the WebWindow here.
  std::function<void(WebWindow&)> destroyed;
};

struct WebViewSettings {
  WebKitWebContext* context = nullptr;
  // A view of ours whose web process the new view shares (may be null).
  WebKitWebView* related_view = nullptr;
  // Under WebKitWebDriver the views must say they are automated.
  bool controlled_by_automation = false;
};

class WebWindow {
 public:
  // Builds the window and its view and starts loading `spec.page`; the
  // window is shown only when `spec.visible` is set.
  WebWindow(const WindowSpec& spec, const WebViewSettings& settings, WebWindowHooks hooks);
  // Disconnects from the view's content manager; the toplevel itself is
  // destroyed by GTK (closing the window) or by destroy().
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // The shell events the current document has subscribed to.
  std::set<std::string>& subscriptions() { return subscriptions_; }
  // What the page holds of its repeated calls' answers (main thread only).
  const std::shared_ptr<ReplyMemo>& reply_memo() const { return reply_memo_; }

  bool visible() const;
  void show_and_focus();
  void hide();
  void move(int x, int y);

 private:
  void build_content(const WindowSpec& spec);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_is_active(GObject* object, GParamSpec* pspec, gpointer self);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);

  std::string label_;
  WebWindowHooks hooks_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  gulong message_handler_ = 0;
  std::set<std::string> subscriptions_;
  std::shared_ptr<ReplyMemo> reply_memo_ = std::make_shared<ReplyMemo>();
};

// Name of the script message handler the pages post to.
inline constexpr const char* BRIDGE_HANDLER_NAME = "ferrowatch";

// The CSS for the windows' styling, installed once per screen.
void install_window_css();

}  // namespace fw::gtk
