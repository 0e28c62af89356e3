/*
 * Opens a fresh Xlib connection to $DISPLAY for each query, and DisplayPtr closes it on every
 * return path. The two listing functions either walk the root window's children or read the window
 * manager's _NET_CLIENT_LIST. They describe each window into an XTopLevel while IgnoreXErrors is
 * active and drop windows that have vanished. find_app_window searches the first list by title and
 * inner size. The resize and close requests are flushed so they leave before the connection
 * closes.
 */
#include "platform_support/x_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace fw::test {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

std::string utf8_property(Display* d, Window w, const char* name) {
  Atom prop = XInternAtom(d, name, False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string out;
  // Asks for UTF8_STRING data of at most 1024 32-bit units. If the property is missing or of
  // another type, `out` stays empty and describe falls back to WM_NAME.
  if (XGetWindowProperty(d, w, prop, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
      data != nullptr) {
    out.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data != nullptr) XFree(data);
  return out;
}

std::array<long, 4> frame_extents(Display* d, Window w) {
  std::array<long, 4> out{0, 0, 0, 0};
  Atom prop = XInternAtom(d, "_GTK_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data != nullptr && items == 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    for (std::size_t i = 0; i < 4; ++i) out[i] = values[i];
  }
  if (data != nullptr) XFree(data);
  return out;
}

// Windows may vanish between two requests: such errors are expected here.
// Replies are waited for inside the query, so the errors arrive in its scope.
class IgnoreXErrors {
 public:
  // The replacement handler returns 0, so X errors are dropped instead of reaching Xlib's default
  // handler, which exits the process. The handler is process-wide until the destructor restores
  // the previous one.
  IgnoreXErrors() : previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~IgnoreXErrors() { XSetErrorHandler(previous_); }
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  XErrorHandler previous_;
};

// What the X server knows of window `w`; false when it is gone.
bool describe(Display* d, Window w, XTopLevel& out) {
  XWindowAttributes attrs;
  // Failing attributes mean the window is gone. InputOnly windows have nothing to show, so both
  // are skipped.
  if (XGetWindowAttributes(d, w, &attrs) == 0 || attrs.c_class == InputOnly) return false;
  out.id = w;
  out.title = utf8_property(d, w, "_NET_WM_NAME");
  if (out.title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
      out.title = name;
      XFree(name);
    }
  }
  XClassHint hint{};
  if (XGetClassHint(d, w, &hint) != 0) {
    if (hint.res_class != nullptr) out.wm_class = hint.res_class;
    // XGetClassHint allocates both strings, so both are freed even when only the class is kept.
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  Window child = 0;
  // Gives the window's origin in root coordinates. Under a window manager that is the client
  // window's position inside its frame.
  XTranslateCoordinates(d, w, attrs.root, 0, 0, &out.x, &out.y, &child);
  out.width = attrs.width;
  out.height = attrs.height;
  // IsViewable requires the window and all its ancestors to be mapped.
  out.mapped = attrs.map_state == IsViewable;
  out.frame = frame_extents(d, w);
  return true;
}

}  // namespace

std::vector<XTopLevel> list_top_levels() {
  DisplayPtr d(XOpenDisplay(nullptr));
  std::vector<XTopLevel> out;
  if (!d) return out;
  IgnoreXErrors ignore;
  Window root = DefaultRootWindow(d.get());
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // On failure no children were returned, so there is nothing to free.
  if (XQueryTree(d.get(), root, &root, &parent, &children, &count) == 0) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XTopLevel w;
    if (describe(d.get(), children[i], w)) out.push_back(w);
  }
  if (children != nullptr) XFree(children);
  return out;
}

std::vector<XTopLevel> list_managed_windows() {
  DisplayPtr d(XOpenDisplay(nullptr));
  std::vector<XTopLevel> out;
  if (!d) return out;
  IgnoreXErrors ignore;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Atom prop = XInternAtom(d.get(), "_NET_CLIENT_LIST", False);
  // Reads at most 4096 window ids. Without a window manager the property is absent and the result
  // is empty.
  if (XGetWindowProperty(d.get(), DefaultRootWindow(d.get()), prop, 0, 4096, False, XA_WINDOW, &type, &format,
                         &items, &after, &data) != Success ||
      data == nullptr) {
    return out;
  }
  const auto* ids = reinterpret_cast<const Window*>(data);
  for (unsigned long i = 0; i < items; ++i) {
    XTopLevel w;
    if (describe(d.get(), ids[i], w)) out.push_back(w);
  }
  XFree(data);
  return out;
}

bool selection_has_owner(const std::string& name) {
  DisplayPtr d(XOpenDisplay(nullptr));
  // The atom is created if unknown, so an unheard-of selection name reads as unowned instead of
  // failing.
  return d && XGetSelectionOwner(d.get(), XInternAtom(d.get(), name.c_str(), False)) != None;
}

std::optional<XTopLevel> find_app_window(int width, int height) {
  for (const XTopLevel& w : list_top_levels()) {
    // Example: a 360 × 520 request against an inner size of 368 × 528 gives a border of 8 on each
    // axis, equal, even and at most 16, so it matches. 361 wide gives 7 against 8 and is rejected.
    // The first match in XQueryTree's bottom-to-top stacking order wins.
    const int border_x = w.content_width() - width;
    const int border_y = w.content_height() - height;
    if (w.title == "Ferrowatch" && border_x == border_y && border_x >= 0 && border_x <= 16 && border_x % 2 == 0) {
      return w;
    }
  }
  return std::nullopt;
}

void request_resize(unsigned long window, int width, int height) {
  DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return;
  // Nothing waits for the result. XFlush sends the request before the connection closes on return.
  XResizeWindow(d.get(), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(d.get());
}

void request_close(unsigned long window) {
  DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
  // Laid out as the ICCCM WM_PROTOCOLS message: data.l[0] carries the WM_DELETE_WINDOW atom and
  // data.l[1] a timestamp. NoEventMask delivers it to the client that created the window.
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d.get(), window, False, NoEventMask, &event);
  XFlush(d.get());
}

}  // namespace fw::test
