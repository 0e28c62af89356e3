#pragma once

#include <sys/types.h>

#include <vector>

namespace fw::test_support {

// The processes whose parent is this one, zombies included, in pid order.
std::vector<pid_t> child_processes();

}  // namespace fw::test_support
