/*
 * Builds a GTK toplevel around a WebKit view, connects the view's signals to the owner's hooks and
 * lets navigation reach only URIs that is_app_origin_uri accepts. The constructor creates a user
 * content manager with a script handler that can reply. It then builds the view, sharing a related
 * view's web process when one is given, connects signals, lays out the content in one of three
 * shapes and starts loading the page. Signal handlers get this as user data, so the destructor and
 * on_destroy disconnect them. on_destroy also nulls window_ and view_, which on_message then
 * treats as a closing window.
 */
#include "platform/linux/web_window.hpp"

#include <string>
#include <utility>

#include "app/page_origin.hpp"
#include "platform/linux/gobject_util.hpp"
#include "platform/linux/popup_style.hpp"
#include "platform/linux/script_reply.hpp"

namespace fw::gtk {
namespace {

// A title bar laid over the page: a header bar in an overlay above the view,
// transparent, without title text, keeping the window buttons. GTK moves a
// window only by its own title bar, so a press on this one starts the move.
gboolean drag_window(GtkWidget* widget, GdkEventButton* event, gpointer) {
  // Only the primary button moves or maximizes the window; other buttons are left to GTK.
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(widget));
  // A double click arrives as GDK_2BUTTON_PRESS after its single presses, and it toggles
  // maximization as a native title bar does.
  if (event->type == GDK_2BUTTON_PRESS) {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
    return TRUE;
  }
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  // The event's root position and time let the window manager take over the move from this press.
  gtk_window_begin_move_drag(window, static_cast<gint>(event->button),
                             static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                             event->time);
  return TRUE;
}

GtkWidget* overlay_title_bar(GtkWindow* window, GtkWidget* view) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), view);
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  // An empty label replaces the title, so the bar shows no title text but keeps its close button.
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), gtk_label_new(nullptr));
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "ferrowatch-overlay-title-bar");
  // Aligning it to the start keeps the overlay from stretching the bar over the whole page.
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  gtk_widget_add_events(bar, GDK_BUTTON_PRESS_MASK);
  connect_signal(bar, "button-press-event", +drag_window, nullptr);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);
  // A custom title bar that is never shown makes the window client-side
  // decorated without the window manager's title bar.
  GtkWidget* no_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(no_title_bar, TRUE);
  gtk_window_set_titlebar(window, no_title_bar);
  return overlay;
}

bool is_allowed_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // Pages open no windows of their own; links leave through open_url.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return false;
  // A null URI is refused, and so is any URI that is_app_origin_uri rejects.
  return uri != nullptr && is_app_origin_uri(uri);
}

}  // namespace

WebWindow::WebWindow(const WindowSpec& spec, const WebViewSettings& settings, WebWindowHooks hooks)
    : label_(spec.label), hooks_(std::move(hooks)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(spec.title).c_str());
  gtk_window_set_default_size(window_, spec.width, spec.height);
  gtk_window_set_resizable(window_, spec.resizable ? TRUE : FALSE);
  if (spec.position) gtk_window_move(window_, spec.position->x, spec.position->y);

  content_manager_ = webkit_user_content_manager_new();
  // The signal detail must equal BRIDGE_HANDLER_NAME, registered below, or messages posted to that
  // handler never reach on_message.
  message_handler_ = connect_signal(content_manager_,
                                    "script-message-with-reply-received::ferrowatch",
                                    +on_message, this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_manager_, BRIDGE_HANDLER_NAME, nullptr);

  // A related view takes its context (and web process) from the other view.
  const gboolean automated = settings.controlled_by_automation ? TRUE : FALSE;
  auto* view = settings.related_view != nullptr
                   ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", settings.related_view,
                                  "user-content-manager", content_manager_,
                                  "is-controlled-by-automation", automated, nullptr)
                   : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", settings.context,
                                  "user-content-manager", content_manager_,
                                  "is-controlled-by-automation", automated, nullptr);
  view_ = WEBKIT_WEB_VIEW(view);
  connect_signal(view_, "decide-policy", +on_decide_policy, this);
  connect_signal(view_, "load-changed", +on_load_changed, this);
  connect_signal(window_, "destroy", +on_destroy, this);
  connect_signal(window_, "notify::is-active", +on_is_active, this);

  // The content tree is built before loading starts and before the window is shown or realized.
  build_content(spec);
  webkit_web_view_load_uri(view_, page_address(spec.page).c_str());
  if (spec.visible) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
  } else {
    // The native window exists from now on, so showing it later only maps it.
    gtk_widget_realize(GTK_WIDGET(window_));
  }
}

void WebWindow::build_content(const WindowSpec& spec) {
  GtkWidget* view = GTK_WIDGET(view_);
  if (spec.popup_style) {
    gtk_container_add(GTK_CONTAINER(window_), style_popup_window(window_, view));
  } else if (spec.title_bar_over_page) {
    gtk_container_add(GTK_CONTAINER(window_), overlay_title_bar(window_, view));
  } else {
    gtk_container_add(GTK_CONTAINER(window_), view);
  }
  // Popup-style windows are left to style_popup_window; other windows lose the window manager's
  // frame when spec.decorated is unset.
  if (!spec.decorated && !spec.popup_style) gtk_window_set_decorated(window_, FALSE);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_));
  // The minimum is the content's: GTK adds the title bar and the client-side
  // shadow margins to it. Size hints on the window would count those
  // margins (_GTK_FRAME_EXTENTS) and let the visible window shrink below it.
  if (spec.min_width && spec.min_height) gtk_widget_set_size_request(child, *spec.min_width, *spec.min_height);
  // The child tree is shown even when the window stays hidden, so the plain gtk_widget_show in
  // show_and_focus displays the content too.
  gtk_widget_show_all(child);
}

WebWindow::~WebWindow() {
  // Disconnecting before releasing the reference from webkit_user_content_manager_new keeps
  // on_message from running for a deleted WebWindow.
  if (content_manager_ != nullptr) {
    g_signal_handler_disconnect(content_manager_, message_handler_);
    g_object_unref(content_manager_);
  }
  // Both pointers are null after on_destroy, which has already disconnected them.
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
}

bool WebWindow::visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }

void WebWindow::show_and_focus() {
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void WebWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void WebWindow::move(int x, int y) { gtk_window_move(window_, x, y); }

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  // Everything is disconnected before the hook runs, because the hook may delete w and nothing of
  // w is touched after it.
  g_signal_handlers_disconnect_by_data(w->window_, w);
  g_signal_handlers_disconnect_by_data(w->view_, w);
  // Nulling these makes the destructor skip them and makes on_message reject later messages.
  w->window_ = nullptr;
  w->view_ = nullptr;
  if (w->hooks_.destroyed) w->hooks_.destroyed(*w);  // may delete w
}

void WebWindow::on_is_active(GObject*, GParamSpec*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (w->hooks_.focus_changed) w->hooks_.focus_changed(*w, gtk_window_is_active(w->window_) != FALSE);
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (w->view_ == nullptr || !w->hooks_.message) {
    // A message that arrives while closing is rejected rather than left without an answer.
    ScriptReply(reply, jsc_value_get_context(value)).reject("Window is closing");
    return TRUE;
  }
  w->hooks_.message(*w, value, reply);
  // TRUE tells WebKit the reply is taken care of, whether the hook answers now or later.
  return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // The old document's subscriptions and remembered texts are dropped before document_committed,
    // so the new page starts with none.
    w->subscriptions_.clear();
    w->reply_memo_->forget_texts();
    if (w->hooks_.document_committed) w->hooks_.document_committed(*w);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    if (w->hooks_.load_finished) w->hooks_.load_finished(*w);
  }
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  // Response decisions keep WebKit's default; only navigation and new-window decisions are judged
  // here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default
  if (is_allowed_navigation(decision, type)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // Every path above has used or ignored the decision, so TRUE stops further handlers.
  return TRUE;
}

void install_window_css() {
  // The overlay bar loses its background, border and shadow so the page shows through, and a zero
  // min-height lets it be only as tall as its padding and buttons.
  const std::string css = std::string(POPUP_CSS) +
                          "headerbar.ferrowatch-overlay-title-bar { background: none; border: none;"
                          " box-shadow: none; min-height: 0; padding: 4px 8px; }\n";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference to the provider, so ours can be dropped.
  g_object_unref(provider);
}

}  // namespace fw::gtk
