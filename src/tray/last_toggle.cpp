/*
 * The single definition of the timestamp declared in the header.
 */
#include "tray/last_toggle.hpp"

namespace fw {

std::atomic<std::uint64_t> LAST_TOGGLE_MS{0};

}  // namespace fw
