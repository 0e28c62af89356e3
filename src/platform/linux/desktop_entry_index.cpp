#include "platform/linux/desktop_entry_index.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "commands/text_file.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r";
  std::size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Desktop Entry escapes of string values: \s \n \t \r \\.
std::string unescape(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out.push_back(v[i]);
      continue;
    }
    switch (v[++i]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default: out.push_back('\\'); out.push_back(v[i]); break;
    }
  }
  return out;
}

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

std::optional<fs::path> home_dir() {
  if (const char* h = env("HOME")) return fs::path(h);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const fs::path& path) {
  // A FIFO or a device named like an entry must not hold the tracker's thread.
  auto text = read_regular_file(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view id, std::string_view text) {
  DesktopEntry entry{std::string(id), std::nullopt, std::nullopt, false, false};
  bool found_group = false;
  bool in_group = false;
  bool no_display_seen = false;
  bool hidden_seen = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      found_group = found_group || in_group;
      continue;
    }
    if (!in_group) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    std::string value = unescape(trim(line.substr(eq + 1)));
    // Localised variants (Name[de]) are other keys; the first of a key wins.
    if (key == "Name" && !entry.name) entry.name = std::move(value);
    if (key == "StartupWMClass" && !entry.startup_wm_class) entry.startup_wm_class = std::move(value);
    if (key == "NoDisplay" && !no_display_seen) {
      no_display_seen = true;
      entry.no_display = value == "true";
    }
    if (key == "Hidden" && !hidden_seen) {
      hidden_seen = true;
      entry.hidden = value == "true";
    }
  }
  if (!found_group) return std::nullopt;
  return entry;
}

std::vector<fs::path> xdg_application_dirs() {
  std::vector<fs::path> dirs;
  const char* data_home = env("XDG_DATA_HOME");
  if (data_home && fs::path(data_home).is_absolute()) {
    dirs.push_back(fs::path(data_home) / "applications");
  } else if (std::optional<fs::path> home = home_dir()) {
    dirs.push_back(*home / ".local/share/applications");
  }
  const char* data_dirs = env("XDG_DATA_DIRS");
  std::stringstream list(data_dirs ? data_dirs : "/usr/local/share/:/usr/share/");
  for (std::string dir; std::getline(list, dir, ':');) {
    if (fs::path(dir).is_absolute()) dirs.push_back(fs::path(dir) / "applications");
  }
  return dirs;
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<fs::path> application_dirs)
    : dirs_(std::move(application_dirs)) {}

std::optional<DesktopEntry> DesktopEntryIndex::find_by_id(std::string_view id) {
  std::lock_guard lock(mutex_);
  refresh_if_stale();
  auto it = by_id_.find(std::string(id));
  if (it == by_id_.end() || it->second.hidden) return std::nullopt;
  return it->second;
}

std::optional<DesktopEntry> DesktopEntryIndex::find_by_startup_wm_class(std::string_view wm_class) {
  std::lock_guard lock(mutex_);
  refresh_if_stale();
  auto it = id_by_wm_class_.find(std::string(wm_class));
  if (it == id_by_wm_class_.end()) return std::nullopt;
  return by_id_.at(it->second);
}

void DesktopEntryIndex::refresh_if_stale() {
  std::vector<Stamp> stamps;
  stamps.reserve(dirs_.size());
  for (const fs::path& dir : dirs_) {
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(dir, ec);
    stamps.push_back(ec ? Stamp() : Stamp(t));
  }
  if (scanned_ && stamps == stamps_) return;
  stamps_ = std::move(stamps);
  scanned_ = true;
  rescan();
}

void DesktopEntryIndex::rescan() {
  by_id_.clear();
  id_by_wm_class_.clear();
  for (const fs::path& dir : dirs_) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".desktop") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());  // a fixed order for StartupWMClass ties
    for (const fs::path& file : files) {
      std::string id = file.stem().string();
      if (by_id_.count(id)) continue;  // shadowed by an earlier folder
      std::optional<std::string> text = read_file(file);
      if (!text) continue;
      std::optional<DesktopEntry> entry = parse_desktop_entry(id, *text);
      if (!entry) continue;
      if (!entry->hidden && entry->startup_wm_class && !entry->startup_wm_class->empty()) {
        auto [it, added] = id_by_wm_class_.emplace(*entry->startup_wm_class, id);
        if (!added && by_id_.at(it->second).no_display && !entry->no_display) it->second = id;
      }
      by_id_.emplace(id, std::move(*entry));
    }
  }
}

}  // namespace fw
