/*
 * Gives tests a separate X client that creates, maps, destroys and focuses windows and writes the
 * properties a window manager or toolkit would set. Each call that changes server state ends in
 * XSync, so the server has applied it before the code under test reads it back.
 */
#include "test_windows.hpp"

#include <X11/Xatom.h>

namespace fw::test {
namespace {

// Writes an 8-bit property of the given type, replacing any old value. Atoms are created if
// missing, and the length comes from size(), so embedded NULs are kept.
void set_text(Display* d, Window w, const char* name, const std::string& value, const char* type) {
  Atom prop = XInternAtom(d, name, False);
  Atom kind = XInternAtom(d, type, False);
  XChangeProperty(d, w, prop, kind, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
}

}  // namespace

TestDisplay::TestDisplay() : display_(XOpenDisplay(nullptr)) {}

TestDisplay::~TestDisplay() {
  if (display_) XCloseDisplay(display_);
}

Window TestDisplay::create_window(const WindowProps& props, Window parent) {
  Window root = DefaultRootWindow(display_);
  // A 100×80 window at the origin with no border; parent None means a top-level window under the
  // root.
  Window w = XCreateSimpleWindow(display_, parent == None ? root : parent, 0, 0, 100, 80, 0, 0, 0);
  if (props.gtk_application_id) set_text(display_, w, "_GTK_APPLICATION_ID", *props.gtk_application_id, "UTF8_STRING");
  if (props.kde_desktop_file) set_text(display_, w, "_KDE_NET_WM_DESKTOP_FILE", *props.kde_desktop_file, "UTF8_STRING");
  if (props.raw_wm_class) {
    set_text(display_, w, "WM_CLASS", *props.raw_wm_class, "STRING");
  } else if (props.wm_instance || props.wm_class) {
    // WM_CLASS: instance and class, each NUL-terminated.
    std::string value = props.wm_instance.value_or("");
    // For instance xterm and class XTerm the value is xterm, NUL, XTerm, NUL, which is 12 bytes; a
    // missing part becomes an empty string.
    value.push_back('\0');
    value += props.wm_class.value_or("");
    value.push_back('\0');
    set_text(display_, w, "WM_CLASS", value, "STRING");
  }
  XMapWindow(display_, w);
  XSync(display_, False);
  return w;
}

void TestDisplay::destroy_window(Window w) {
  XDestroyWindow(display_, w);
  XSync(display_, False);
}

void TestDisplay::set_active_window(Window w) {
  Window root = DefaultRootWindow(display_);
  // Format-32 property data is passed to Xlib as an array of long, here holding one element.
  long value = static_cast<long>(w);
  XChangeProperty(display_, root, XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(display_, False);
}

void TestDisplay::set_input_focus(Window w) {
  // If w goes away, the focus reverts to the root window that holds the pointer.
  XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

}  // namespace fw::test
