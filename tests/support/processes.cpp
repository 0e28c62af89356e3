/*
 * Lists the ids of this process's direct children by reading every numeric entry under /proc and
 * keeping those whose stat line names this process as parent. The result is sorted.
 */
#include "support/processes.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fw::test_support {

// From /proc/<pid>/stat, whose fourth field is the parent's id (the second,
// the name in parentheses, may hold blanks).
std::vector<pid_t> child_processes() {
  namespace fs = std::filesystem;
  std::vector<pid_t> children;
  std::error_code ec;
  // An error while iterating stops the scan, and the children found so far are still returned.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Skips entries such as "self" that are not process ids.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(it->path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // The last ')' is searched for because the name may itself contain parentheses.
    const auto name_end = stat.rfind(')');
    // A process that vanished mid-scan leaves an empty line here and is skipped.
    if (name_end == std::string::npos) continue;
    std::istringstream rest(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(name));
  }
  std::sort(children.begin(), children.end());
  return children;
}

}  // namespace fw::test_support
