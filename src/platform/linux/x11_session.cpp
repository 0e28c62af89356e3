#include "platform/linux/x11_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace fw {
namespace {

// Xlib's error handler is one per process. Errors on our connections come
// from windows that vanished between two requests; they are reported by the
// requests' return values already and must not reach Xlib's default handler,
// which ends the process. Errors on other connections (the toolkit's) go to
// whichever handler was installed before ours.
std::mutex handler_mutex;
XErrorHandler previous_handler = nullptr;
std::vector<Display*> our_displays;

int on_x_error(Display* display, XErrorEvent* event) {
  XErrorHandler chain = nullptr;
  {
    std::lock_guard lock(handler_mutex);
    if (std::find(our_displays.begin(), our_displays.end(), display) != our_displays.end()) return 0;
    chain = previous_handler;
  }
  return chain ? chain(display, event) : 0;
}

void register_display(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    XErrorHandler previous = XSetErrorHandler(on_x_error);
    std::lock_guard lock(handler_mutex);
    previous_handler = previous;
  });
  std::lock_guard lock(handler_mutex);
  our_displays.push_back(display);
}

void unregister_display(Display* display) {
  std::lock_guard lock(handler_mutex);
  // One entry only: a connection opened meanwhile may have the same address.
  auto it = std::find(our_displays.begin(), our_displays.end(), display);
  if (it != our_displays.end()) our_displays.erase(it);
}

struct XFreeDeleter {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};

struct Property {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  std::unique_ptr<unsigned char, XFreeDeleter> data;
};

// None when the window is gone (the request failed).
std::optional<Property> get_property(Display* d, Window w, Atom name) {
  Property p;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // 16384 longs (64 KiB) is far beyond any identifier a window carries.
  int status = XGetWindowProperty(d, w, name, 0, 16384, False, AnyPropertyType, &p.type, &p.format,
                                  &p.items, &after, &data);
  if (status != Success) return std::nullopt;
  p.data.reset(data);
  return p;
}

std::optional<std::string> text_of(const Property& p) {
  if (p.type == None || p.format != 8 || p.items == 0 || !p.data) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p.data.get()), p.items);
}

// WM_CLASS holds two NUL-terminated strings: instance, then class.
void split_wm_class(const std::string& raw, X11WindowIdentity& id) {
  std::size_t nul = raw.find('\0');
  std::string instance = raw.substr(0, nul);
  std::string cls = nul == std::string::npos ? std::string() : raw.substr(nul + 1);
  cls = cls.substr(0, cls.find('\0'));
  if (!instance.empty()) id.wm_instance = std::move(instance);
  if (!cls.empty()) id.wm_class = std::move(cls);
}

}  // namespace

struct X11Session::Impl {
  Display* display = nullptr;
  std::mutex mutex;
  Window root = None;
  Atom net_active_window = None;
  Atom gtk_application_id = None;
  Atom kde_desktop_file = None;
  bool has_screensaver = false;
  XScreenSaverInfo* screensaver_info = nullptr;

  std::optional<Window> active_window();
  std::optional<Window> focused_client();
  std::optional<X11WindowIdentity> identity_of(Window w);
};

std::optional<Window> X11Session::Impl::active_window() {
  // EWMH: the window manager keeps the active client window on the root.
  std::optional<Property> p = get_property(display, root, net_active_window);
  if (!p) return std::nullopt;
  if (p->type == None) return focused_client();  // no EWMH window manager
  if (p->format != 32 || p->items < 1 || !p->data) return std::nullopt;
  // Format-32 property data is handed out as an array of long.
  auto w = static_cast<Window>(reinterpret_cast<const long*>(p->data.get())[0]);
  if (w == None) return std::nullopt;
  return w;
}

std::optional<Window> X11Session::Impl::focused_client() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == root) return std::nullopt;
  // The focus may sit on a child of the client window: climb to the window
  // that carries WM_CLASS (ICCCM puts it on every client's top-level window).
  for (Window w = focus; w != None && w != root;) {
    std::optional<Property> cls = get_property(display, w, XA_WM_CLASS);
    if (!cls) return std::nullopt;
    if (cls->type != None) return w;
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, w, &root_return, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    w = parent;
  }
  return focus;
}

std::optional<X11WindowIdentity> X11Session::Impl::identity_of(Window w) {
  X11WindowIdentity id;
  std::optional<Property> gtk = get_property(display, w, gtk_application_id);
  std::optional<Property> kde = get_property(display, w, kde_desktop_file);
  std::optional<Property> cls = get_property(display, w, XA_WM_CLASS);
  if (!gtk || !kde || !cls) return std::nullopt;  // the window went away meanwhile
  id.gtk_application_id = text_of(*gtk);
  id.kde_desktop_file = text_of(*kde);
  if (std::optional<std::string> raw = text_of(*cls)) split_wm_class(*raw, id);
  return id;
}

std::unique_ptr<X11Session> X11Session::open() {
  // libX11 1.8 makes every connection thread-safe (XInitThreads is implied);
  // the session's own lock keeps each multi-request query together.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  register_display(display);
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  impl->root = DefaultRootWindow(display);
  impl->net_active_window = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  impl->gtk_application_id = XInternAtom(display, "_GTK_APPLICATION_ID", False);
  impl->kde_desktop_file = XInternAtom(display, "_KDE_NET_WM_DESKTOP_FILE", False);
  int event_base = 0;
  int error_base = 0;
  impl->has_screensaver = XScreenSaverQueryExtension(display, &event_base, &error_base) != 0;
  if (impl->has_screensaver) impl->screensaver_info = XScreenSaverAllocInfo();
  return std::unique_ptr<X11Session>(new X11Session(std::move(impl)));
}

X11Session::X11Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Session::~X11Session() {
  if (impl_->screensaver_info) XFree(impl_->screensaver_info);
  XCloseDisplay(impl_->display);
  unregister_display(impl_->display);
}

std::optional<X11WindowIdentity> X11Session::active_window_identity() {
  std::lock_guard lock(impl_->mutex);
  std::optional<Window> w = impl_->active_window();
  if (!w) return std::nullopt;
  return impl_->identity_of(*w);
}

std::optional<std::uint64_t> X11Session::idle_milliseconds() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->screensaver_info) return std::nullopt;
  if (!XScreenSaverQueryInfo(impl_->display, impl_->root, impl_->screensaver_info)) return std::nullopt;
  return static_cast<std::uint64_t>(impl_->screensaver_info->idle);
}

}  // namespace fw
