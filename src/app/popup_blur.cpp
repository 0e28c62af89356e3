#include "app/popup_blur.hpp"

#include <string>

#include "util/log.hpp"

namespace fw {

std::atomic<std::uint64_t> LAST_TOGGLE_MS{0};

BlurDecision decide_popup_blur(std::uint64_t now, std::uint64_t last_toggle) {
  const std::uint64_t elapsed = now - last_toggle;
  return {elapsed >= popup_blur_suppress_ms, elapsed};
}

bool popup_left_after_blur(const PopupFocusState& state) {
  return state.shown && !state.focused && state.had_focus;
}

namespace {

// Waits until no tray click lies within the last 2 s, then takes the second
// look.
void recheck_spared_blur(const BlurPorts& ports, BlurDecision decision) {
  while (!decision.hide) {
    ports.sleep(std::chrono::milliseconds(popup_blur_suppress_ms - decision.elapsed_ms));
    decision = decide_popup_blur(ports.now(), ports.last_toggle());
  }
  if (!ports.popup_state || !popup_left_after_blur(ports.popup_state())) return;
  log_line("[ferrowatch] blur recheck (" + std::to_string(decision.elapsed_ms) +
           "ms since toggle) \u2192 hiding popup");
  ports.hide_popup();
}

}  // namespace

void hide_popup_after_blur(const BlurPorts& ports) {
  ports.sleep(popup_blur_delay);
  const BlurDecision decision = decide_popup_blur(ports.now(), ports.last_toggle());
  if (decision.hide) {
    log_line("[ferrowatch] blur \u2192 hiding popup");
    ports.hide_popup();
    return;
  }
  log_line("[ferrowatch] blur suppressed (" + std::to_string(decision.elapsed_ms) +
           "ms since toggle)");
  recheck_spared_blur(ports, decision);
}

}  // namespace fw
