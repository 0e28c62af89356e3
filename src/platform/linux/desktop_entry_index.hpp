#pragma once
// Desktop entries (the .desktop files of the XDG application folders) as far
// as the window tracker needs them: an entry's Name by desktop id, and the
// entry that a window's WM_CLASS leads to.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fw {

struct DesktopEntry {
  std::string id;  // desktop id (see DesktopEntryIndex)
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

// Scans the folders (and their subfolders) once, and again when one of them
// or one of the entry files found changed: its modification or status-change
// time, size or inode (installing, removing or renaming a file changes its
// folder; an edit in place changes only the file). A check is one stat per
// folder and per entry file, no file is read. A file in a subfolder has the
// desktop id of its path below the folder with "/" written "-"
// (applications/vendor/cursor.desktop is "vendor-cursor"). Earlier folders
// win for the same id. A Hidden entry is found neither by id nor by class,
// and hides an entry of the same id in a later folder: under the Desktop
// Entry rules Hidden=true means that the entry does not exist, which is how
// a user deletes a system entry. When several entries name the same
// StartupWMClass, a displayed entry wins over a NoDisplay one (an editor's
// URL handler names the editor's class too), else the first in folder and
// file-name order. An entry file larger than 1 MiB is skipped unread, with
// a log line. Safe to use from several threads.
class DesktopEntryIndex {
 public:
  explicit DesktopEntryIndex(std::vector<std::filesystem::path> application_dirs);

  std::optional<DesktopEntry> find_by_id(std::string_view id);
  std::optional<DesktopEntry> find_by_startup_wm_class(std::string_view wm_class);

  // The entries of one window, looked up under one check for changes: the
  // entry of its application id (a GTK application id or KDE desktop file,
  // found by desktop id as written), and the entry of its WM_CLASS class and
  // instance: the one whose StartupWMClass equals the class, else the
  // instance; when no StartupWMClass claims the window, the one whose
  // desktop id equals the class, else the instance, ASCII case aside (an id
  // as written before one in another case; then a displayed entry before a
  // NoDisplay one; then folder and file-name order). Many applications name their entry after their class and write
  // no StartupWMClass (dev.zed.Zed.desktop for the class "dev.zed.Zed",
  // kitty.desktop for "kitty").
  struct WindowEntries {
    std::optional<DesktopEntry> of_app_id;
    std::optional<DesktopEntry> of_wm_class;
  };
  WindowEntries find_for_window(const std::optional<std::string>& app_id,
                                const std::optional<std::string>& wm_class,
                                const std::optional<std::string>& wm_instance);

 private:
  // What a check compares of a folder or an entry file; all zero when the
  // path could not be looked at.
  struct Stamp {
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    std::uint64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const std::filesystem::path& path);

  void refresh_if_stale();
  void rescan();
  void scan_folder(const std::filesystem::path& dir, const std::string& id_prefix);
  void add_entry(const std::filesystem::path& file, std::string id);
  std::optional<DesktopEntry> visible_by_id(const std::string& id) const;
  std::optional<DesktopEntry> entry_of_wm_class(const std::optional<std::string>& wm_class,
                                                const std::optional<std::string>& wm_instance) const;

  std::mutex mutex_;
  std::vector<std::filesystem::path> dirs_;
  std::vector<std::pair<std::filesystem::path, Stamp>> stamps_;  // of the last scan
  bool scanned_ = false;
  std::unordered_map<std::string, DesktopEntry> by_id_;
  std::unordered_map<std::string, std::string> id_by_wm_class_;
  std::unordered_map<std::string, std::string> id_by_lower_id_;  // visible entries only
};

}  // namespace fw
