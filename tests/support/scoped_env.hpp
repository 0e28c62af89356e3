#pragma once
// Sets (or unsets) one environment variable for the life of the object and
// restores the earlier value afterwards. Set it before any thread starts
// that reads the environment.

#include <optional>
#include <string>

namespace fw::test_support {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace fw::test_support
