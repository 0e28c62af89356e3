#pragma once
// The time of the last left click on the tray icon, as now_ms gives it; 0
// before the first click. The tray's click handler (main thread) is its one
// writer; the popup's blur threads read it to keep a loss of focus that the
// click itself caused from hiding the popup again. Relaxed ordering: the
// value is a lone timestamp that orders nothing else.

#include <atomic>
#include <cstdint>

namespace fw {

extern std::atomic<std::uint64_t> LAST_TOGGLE_MS;

}  // namespace fw
