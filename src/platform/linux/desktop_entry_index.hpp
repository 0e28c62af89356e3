#pragma once
// Desktop entries (the .desktop files of the XDG application folders) as far
// as the window tracker needs them: an entry's Name by desktop id, and the
// entry whose StartupWMClass matches a window's WM_CLASS.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fw {

struct DesktopEntry {
  std::string id;                   // file name without ".desktop"
  std::optional<std::string> name;  // the Name key, unescaped
  std::optional<std::string> startup_wm_class;
  bool no_display = false;  // NoDisplay=true: a helper entry, not in menus
  bool hidden = false;      // Hidden=true: the user deleted the entry
};

// The fields of one [Desktop Entry] group; none when it has no such group.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view id, std::string_view text);

// $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications, with
// the defaults of the XDG base-directory rules; relative entries are ignored.
std::vector<std::filesystem::path> xdg_application_dirs();

// Scans the folders once and again only when one of their modification
// times changed (installing or removing a file changes it). Earlier folders
// win for the same id. A Hidden entry is found neither by id nor by class,
// and hides an entry of the same id in a later folder: under the Desktop
// Entry rules Hidden=true means that the entry does not exist, which is how
// a user deletes a system entry. When several entries name the same
// StartupWMClass, a displayed entry wins over a NoDisplay one (an editor's
// URL handler names the editor's class too), else the first in folder and
// file-name order. Safe to use from several threads.
class DesktopEntryIndex {
 public:
  explicit DesktopEntryIndex(std::vector<std::filesystem::path> application_dirs);

  std::optional<DesktopEntry> find_by_id(std::string_view id);
  std::optional<DesktopEntry> find_by_startup_wm_class(std::string_view wm_class);

 private:
  using Stamp = std::optional<std::filesystem::file_time_type>;

  void refresh_if_stale();
  void rescan();

  std::mutex mutex_;
  std::vector<std::filesystem::path> dirs_;
  std::vector<Stamp> stamps_;
  bool scanned_ = false;
  std::unordered_map<std::string, DesktopEntry> by_id_;
  std::unordered_map<std::string, std::string> id_by_wm_class_;
};

}  // namespace fw
