#pragma once
// Hide-on-blur of the popup. A loss of focus hides the popup 300 ms later,
// unless the tray icon was clicked less than 2 s before: then the click
// alone decides (the popup loses focus when the tray is clicked to hide it).
// A loss so spared is looked at again once those 2 s are over, so that a
// user who really left the popup in them does not leave it standing.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace fw {

// now_ms of the last left click on the tray icon; 0 before any. One writer
// (the tray's click handler, main thread), readers on the blur threads:
// relaxed loads and stores.
extern std::atomic<std::uint64_t> LAST_TOGGLE_MS;

inline constexpr std::chrono::milliseconds popup_blur_delay{300};
inline constexpr std::uint64_t popup_blur_suppress_ms = 2000;

struct BlurDecision {
  bool hide = false;
  std::uint64_t elapsed_ms = 0;  // now - last toggle, wrapping
};

// elapsed = now - last_toggle on unsigned 64-bit values (wrapping, so a
// clock set back gives a huge value and hides); hide when elapsed >= 2000.
BlurDecision decide_popup_blur(std::uint64_t now, std::uint64_t last_toggle);

// The popup as the second look finds it.
struct PopupFocusState {
  bool shown = false;
  bool focused = false;
  // Whether it has had the focus since it was last shown.
  bool had_focus = false;
};

// After a spared loss: the popup is hidden only when it is shown, without
// the focus, and had the focus in this showing. One that never got it (a
// window manager that refused it) is left as it is.
bool popup_left_after_blur(const PopupFocusState& state);

struct BlurPorts {
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::uint64_t()> now;          // now_ms
  std::function<std::uint64_t()> last_toggle;  // LAST_TOGGLE_MS
  std::function<void()> hide_popup;            // failures are ignored
  std::function<PopupFocusState()> popup_state;
};

// The body of the blur thread: sleep 300 ms, decide, log
// "[ferrowatch] blur → hiding popup" and hide, or log
// "[ferrowatch] blur suppressed ({}ms since toggle)". After the latter it
// sleeps until 2 s after the last tray click (again after each later click)
// and hides a popup the user has left, logging
// "[ferrowatch] blur recheck ({}ms since toggle) → hiding popup".
void hide_popup_after_blur(const BlurPorts& ports);

}  // namespace fw
