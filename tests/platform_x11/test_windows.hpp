#pragma once
// A client connection of the test's own that makes windows with chosen
// identifying properties and stands in for a window manager.

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace fw::test {

struct WindowProps {
  std::optional<std::string> gtk_application_id;
  std::optional<std::string> kde_desktop_file;
  std::optional<std::string> wm_instance;
  std::optional<std::string> wm_class;
  // WM_CLASS exactly as these bytes, in place of instance and class: for
  // values that do not hold two NUL-terminated strings.
  std::optional<std::string> raw_wm_class = std::nullopt;
};

class TestDisplay {
 public:
  TestDisplay();  // connects to $DISPLAY
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  bool ok() const { return display_ != nullptr; }
  Display* display() const { return display_; }

  // A mapped top-level window (or a child of `parent`) with these properties.
  Window create_window(const WindowProps& props, Window parent = None);
  void destroy_window(Window w);
  // What an EWMH window manager does when a window becomes active.
  void set_active_window(Window w);
  // Sets the input focus directly, as without a window manager.
  void set_input_focus(Window w);

 private:
  Display* display_ = nullptr;
};

}  // namespace fw::test
