#include "platform/linux/desktop_entry_index.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "files/text_file.hpp"
#include "util/ascii_case.hpp"
#include "util/log.hpp"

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

// No real desktop entry comes near the settings files' limit; a larger
// file would hold up the snapshot that reads it whole.
constexpr std::uint64_t desktop_entry_size_limit = SETTINGS_FILE_SIZE_LIMIT;

std::optional<std::string> read_file(const fs::path& path) {
  // A FIFO or a device named like an entry must not hold the tracker's
  // thread; a file that grows past the limit while it is read is left too.
  auto text = read_regular_file(path, SizeLimit::settings_file);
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
  return visible_by_id(std::string(id));
}

std::optional<DesktopEntry> DesktopEntryIndex::find_by_startup_wm_class(std::string_view wm_class) {
  std::lock_guard lock(mutex_);
  refresh_if_stale();
  auto it = id_by_wm_class_.find(std::string(wm_class));
  if (it == id_by_wm_class_.end()) return std::nullopt;
  return by_id_.at(it->second);
}

DesktopEntryIndex::WindowEntries DesktopEntryIndex::find_for_window(
    const std::optional<std::string>& app_id, const std::optional<std::string>& wm_class,
    const std::optional<std::string>& wm_instance) {
  std::lock_guard lock(mutex_);
  refresh_if_stale();
  WindowEntries found;
  if (app_id) found.of_app_id = visible_by_id(*app_id);
  found.of_wm_class = entry_of_wm_class(wm_class, wm_instance);
  return found;
}

std::optional<DesktopEntry> DesktopEntryIndex::entry_of_wm_class(
    const std::optional<std::string>& wm_class, const std::optional<std::string>& wm_instance) const {
  for (const std::optional<std::string>& name : {wm_class, wm_instance}) {
    if (!name) continue;
    if (auto it = id_by_wm_class_.find(*name); it != id_by_wm_class_.end()) return by_id_.at(it->second);
  }
  for (const std::optional<std::string>& name : {wm_class, wm_instance}) {
    if (!name) continue;
    if (std::optional<DesktopEntry> entry = visible_by_id(*name)) return entry;
    if (auto it = id_by_lower_id_.find(ascii_lower(*name)); it != id_by_lower_id_.end()) {
      return by_id_.at(it->second);
    }
  }
  return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntryIndex::visible_by_id(const std::string& id) const {
  auto it = by_id_.find(id);
  if (it == by_id_.end() || it->second.hidden) return std::nullopt;
  return it->second;
}

// One stat, following a symlinked entry to its file. The status-change time
// catches a rewrite that kept the old modification time (tar and dpkg set
// it from the archive).
DesktopEntryIndex::Stamp DesktopEntryIndex::stamp_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return {ns(st.st_mtim), ns(st.st_ctim), static_cast<std::uint64_t>(st.st_size),
          static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

void DesktopEntryIndex::refresh_if_stale() {
  if (scanned_ && std::all_of(stamps_.begin(), stamps_.end(), [](const auto& known) {
        return stamp_of(known.first) == known.second;
      })) {
    return;
  }
  scanned_ = true;
  rescan();
}

void DesktopEntryIndex::rescan() {
  by_id_.clear();
  id_by_wm_class_.clear();
  id_by_lower_id_.clear();
  stamps_.clear();
  for (const fs::path& dir : dirs_) scan_folder(dir, "");
}

// XDG: a file in a subfolder of applications/ has the desktop id of its
// relative path with each "/" written "-".
void DesktopEntryIndex::scan_folder(const fs::path& dir, const std::string& id_prefix) {
  // Stamped before it is listed: a change made during the scan is seen by
  // the next check. A folder that is missing is stamped too, so that its
  // creation is seen.
  stamps_.emplace_back(dir, stamp_of(dir));
  std::vector<std::pair<std::string, fs::path>> files;
  std::vector<std::pair<std::string, fs::path>> folders;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    std::string name = it->path().filename().string();
    // Folder symlinks are not followed: a link back up would never end.
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) {
      folders.emplace_back(std::move(name), it->path());
    } else if (it->path().extension() == ".desktop") {
      files.emplace_back(std::move(name), it->path());
    }
  }
  // A fixed order for StartupWMClass ties and for two paths of one id.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& [name, path] : files) {
    add_entry(path, id_prefix + fs::path(name).stem().string());
  }
  for (const auto& [name, path] : folders) scan_folder(path, id_prefix + name + "-");
}

void DesktopEntryIndex::add_entry(const fs::path& file, std::string id) {
  if (by_id_.count(id)) return;  // shadowed by an earlier folder
  const Stamp stamp = stamp_of(file);
  stamps_.emplace_back(file, stamp);
  if (stamp.size > desktop_entry_size_limit) {
    log_line("[window_tracker] Skipped desktop entry larger than 1 MiB: " + file.string());
    return;
  }
  std::optional<std::string> text = read_file(file);
  if (!text) return;
  std::optional<DesktopEntry> entry = parse_desktop_entry(id, *text);
  if (!entry) return;
  if (!entry->hidden) {
    // A displayed entry wins a tie over a NoDisplay one (an editor's URL
    // handler names the editor's class too), else the first one keeps it.
    auto claim = [&](std::unordered_map<std::string, std::string>& names, std::string name) {
      auto [it, added] = names.emplace(std::move(name), id);
      if (!added && by_id_.at(it->second).no_display && !entry->no_display) it->second = id;
    };
    if (entry->startup_wm_class && !entry->startup_wm_class->empty()) {
      claim(id_by_wm_class_, *entry->startup_wm_class);
    }
    claim(id_by_lower_id_, ascii_lower(id));
  }
  by_id_.emplace(std::move(id), std::move(*entry));
}

}  // namespace fw
