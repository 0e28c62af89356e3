#pragma once
// The popup's look: without decorations and out of the task bar; under a
// compositor also a transparent background, 12 px rounded corners with the
// desktop showing outside them, and a shadow. Without a compositor an RGBA
// window's transparent pixels show black, so the corners stay square and no
// shadow is drawn.

#include <gtk/gtk.h>

namespace fw::gtk {

// Styles `window` for `content` (the web view); returns the widget to put
// into the window: the content itself, or a container that rounds it.
GtkWidget* style_popup_window(GtkWindow* window, GtkWidget* content);

// The popup's CSS: its window and the shadow of its decoration.
inline constexpr const char* POPUP_CSS =
    "window.ferrowatch-popup { background-color: transparent; border-radius: 12px; }\n"
    // Two shadows: a wide soft one, and a tight one that keeps the edge
    // readable on a pale or busy desktop.
    "window.ferrowatch-popup decoration { border-radius: 12px;"
    " box-shadow: 0 4px 16px rgba(0, 0, 0, 0.45), 0 1px 3px rgba(0, 0, 0, 0.35),"
    " 0 0 0 1px rgba(0, 0, 0, 0.12); }\n";

}  // namespace fw::gtk
