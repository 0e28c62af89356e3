#include "sidecar/sidecar_state.hpp"

namespace fw {

const std::shared_ptr<SharedSidecarState>& SIDECAR_STATE() {
  // A function-local static is initialised exactly once, thread-safely. It is
  // leaked on purpose: destroying it at exit could run while a pool thread
  // still uses it.
  static const auto* state =
      new std::shared_ptr<SharedSidecarState>(std::make_shared<SharedSidecarState>());
  return *state;
}

}  // namespace fw
