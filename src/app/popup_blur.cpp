#include "app/popup_blur.hpp"

#include <string>

#include "util/log.hpp"

namespace fw {

std::atomic<std::uint64_t> LAST_TOGGLE_MS{0};

BlurDecision decide_popup_blur(std::uint64_t now, std::uint64_t last_toggle) {
  const std::uint64_t elapsed = now - last_toggle;
  return {elapsed >= popup_blur_suppress_ms, elapsed};
}

void hide_popup_after_blur(const BlurPorts& ports) {
  ports.sleep(popup_blur_delay);
  const BlurDecision decision = decide_popup_blur(ports.now(), ports.last_toggle());
  if (decision.hide) {
    log_line("[ferrowatch] blur \u2192 hiding popup");
    ports.hide_popup();
  } else {
    log_line("[ferrowatch] blur suppressed (" + std::to_string(decision.elapsed_ms) +
             "ms since toggle)");
  }
}

}  // namespace fw
