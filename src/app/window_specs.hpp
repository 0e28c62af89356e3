#pragma once
// The application's three windows: label, page, title, size and the
// properties each is built with. Sizes and positions are logical pixels.

#include <optional>
#include <string_view>

namespace fw {

inline constexpr std::string_view POPUP_LABEL = "popup";
inline constexpr std::string_view DETAIL_LABEL = "detail";
inline constexpr std::string_view SETTINGS_LABEL = "settings";

struct WindowPosition {
  int x = 0;
  int y = 0;
};

struct WindowSpec {
  std::string_view label;
  std::string_view page;  // relative to the pages' origin
  std::string_view title;
  int width = 0;
  int height = 0;
  std::optional<int> min_width;
  std::optional<int> min_height;
  std::optional<WindowPosition> position;  // none: the window manager places it
  bool resizable = true;
  bool visible = true;       // shown (and focused) when built
  bool decorated = true;     // false: borderless, no title bar or buttons
  bool popup_style = false;  // rounded, shadowed, kept out of the task bar
  // The title bar lies over the page, transparent, without title text; its
  // window buttons stay.
  bool title_bar_over_page = false;
};

// Pre-created at start-up: hidden, far off-screen.
inline constexpr WindowSpec POPUP_PRECREATED_SPEC = [] {
  WindowSpec s;
  s.label = POPUP_LABEL;
  s.page = "index.html";
  s.title = "Ferrowatch";
  s.width = 360;
  s.height = 520;
  s.position = WindowPosition{-10000, -10000};
  s.resizable = false;
  s.visible = false;
  s.decorated = false;
  s.popup_style = true;
  return s;
}();

// Re-created by a tray click when the popup is gone: shown at `at`.
constexpr WindowSpec popup_recreated_spec(WindowPosition at) {
  WindowSpec spec = POPUP_PRECREATED_SPEC;
  spec.position = at;
  spec.visible = true;
  return spec;
}

inline constexpr WindowSpec DETAIL_SPEC = [] {
  WindowSpec s;
  s.label = DETAIL_LABEL;
  s.page = "index.html#/detail";
  s.title = "Ferrowatch";
  s.width = 960;
  s.height = 680;
  s.min_width = 720;
  s.min_height = 520;
  s.title_bar_over_page = true;
  return s;
}();

inline constexpr WindowSpec SETTINGS_SPEC = [] {
  WindowSpec s;
  s.label = SETTINGS_LABEL;
  s.page = "index.html#/settings";
  s.title = "Ferrowatch Settings";
  s.width = 600;
  s.height = 500;
  return s;
}();

}  // namespace fw
