#pragma once
// The hidden popup's page drawn once at start-up where nobody sees it, so
// that the first tray click shows it as quickly as later ones. WebKit
// renders a page only while its view is mapped: the first show of a page
// never shown before waits for its first frame (the window appears empty
// and see-through first), later shows reuse what it drew.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace fw::gtk {

// Maps the realized, hidden `window` off-screen as an override-redirect
// window (no window manager places, decorates, focuses or lists it) until
// the page of `view` has settled and drawn a frame, then unmaps it again.
void draw_unseen_once(GtkWindow* window, WebKitWebView* view);

// Whether `window` is mapped only for that.
bool drawing_unseen(GtkWindow* window);

// Ends it at once (unmapped, managed again): before the window is shown,
// moved or hidden for real.
void end_drawing_unseen(GtkWindow* window);

}  // namespace fw::gtk
