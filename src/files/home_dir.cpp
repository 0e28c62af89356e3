/*
 * Finds the home folder, the product's config folder and the XDG base folders. home_dir prefers
 * HOME and otherwise asks the user database through getpwuid_r with a growing buffer. xdg_base_dir
 * tries the base folder's variable first and falls back to a folder under home_dir.
 */
#include "files/home_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace fw {
namespace {

// getpwuid_r with a buffer that grows while the entry does not fit.
std::string home_from_user_database() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when there is no fixed size, and the starting size is then 1024 bytes.
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles from 1024 to 2048, 4096 and on,
    // and an ERANGE at 1 MiB ends as no entry.
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // No entry for the uid, a lookup error or a null home field all give an empty string, which
    // home_dir turns into its failure.
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    return found->pw_dir;
  }
}

}  // namespace

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  std::string home = home_from_user_database();
  if (home.empty()) return fail("No home directory");
  return std::filesystem::path(std::move(home));
}

std::optional<std::filesystem::path> xdg_dir_from_env(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

Result<std::filesystem::path> xdg_base_dir(XdgBase base) {
  struct Rule {
    const char* variable;
    const char* in_home;
  };
  // Any value other than data or config selects the cache rule.
  const Rule rule = base == XdgBase::data     ? Rule{"XDG_DATA_HOME", ".local/share"}
                    : base == XdgBase::config ? Rule{"XDG_CONFIG_HOME", ".config"}
                                              : Rule{"XDG_CACHE_HOME", ".cache"};
  if (auto dir = xdg_dir_from_env(rule.variable)) return *std::move(dir);
  auto home = home_dir();
  if (!home) return std::move(home).take_error();
  return *home / rule.in_home;
}

Result<std::filesystem::path> ferrowatch_config_dir() {
  auto home = home_dir();
  if (!home) return std::move(home).take_error();
  // XDG_CONFIG_HOME is not consulted; the folder is always under the home folder.
  return *home / ".config" / "ferrowatch";
}

}  // namespace fw
