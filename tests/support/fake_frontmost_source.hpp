#pragma once
// A frontmost-application source that answers whatever the test set, and
// counts how often the idle time was read.

#include <atomic>
#include <optional>
#include <utility>

#include "window_tracker/frontmost_source.hpp"

namespace fw::test_support {

class FakeFrontmostSource final : public FrontmostSource {
 public:
  FakeFrontmostSource() = default;
  FakeFrontmostSource(std::optional<FrontmostApplication> front, std::optional<double> idle_seconds)
      : app(std::move(front)), idle(idle_seconds) {}

  std::optional<FrontmostApplication> frontmost_application() override { return app; }
  std::optional<double> seconds_since_last_input() override {
    ++idle_reads;
    return idle;
  }

  std::optional<FrontmostApplication> app;
  std::optional<double> idle;
  std::atomic<int> idle_reads{0};
};

}  // namespace fw::test_support
