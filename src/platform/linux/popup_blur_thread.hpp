#pragma once
// The popup's hide-on-blur on GTK: the focus it has had in its current
// showing, and the blur thread (hide_popup_after_blur) started on each loss
// of focus. Called on the main thread.

#include <gtk/gtk.h>

namespace fw::gtk {

// The popup has gained the focus; remembered until it is next unmapped.
void mark_popup_focused(GtkWindow* popup);

// Starts a detached plain thread running hide_popup_after_blur for `popup`
// (which it keeps a reference to until it ends).
void start_popup_blur_thread(GtkWindow* popup);

}  // namespace fw::gtk
