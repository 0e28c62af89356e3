/*
 * Checks how desktop entries are parsed and looked up, and how a window's identity becomes the
 * application reported for it. parse_desktop_entry reads the text of one file. DesktopEntryIndex
 * answers find_by_id, find_by_startup_wm_class and find_for_window over an ordered list of
 * folders: a file in an earlier folder shadows the same id in a later one, and Hidden entries
 * count as absent. The index scans on its first look and afterwards reacts only to what stat shows
 * has changed, which the inotify-based OpenWatch checks. xdg_application_dirs builds the folder
 * list from the environment, and resolve_frontmost_application combines the index with a window's
 * identity before read_active_window classifies the result.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/desktop_entry_index.hpp"
#include "platform/linux/linux_frontmost_source.hpp"
#include "support/fake_frontmost_source.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "window_tracker/read_active_window.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Each row goes through parse_desktop_entry with the id "app", which must come back unchanged as
// entry->id.
TEST(DesktopEntryParseTest, ReadsNameAndStartupWMClassOfTheMainGroup) {
  struct Row {
    const char* label;
    std::string text;
    std::optional<std::string> name;
    std::optional<std::string> wm_class;
  };
  const std::vector<Row> rows = {
      {"plain", "[Desktop Entry]\nType=Application\nName=Visual Studio Code\nStartupWMClass=Code\n",
       "Visual Studio Code", "Code"},
      {"spaces around = and CRLF", "# comment\r\n[Desktop Entry]\r\nName = Files \r\nStartupWMClass=\tnautilus\r\n",
       "Files", "nautilus"},
      {"localised names are other keys", "[Desktop Entry]\nName[de]=Dateien\nName=Files\nName[fr]=Fichiers\n",
       "Files", std::nullopt},
      {"keys of other groups ignored",
       "[Desktop Action new-window]\nName=New Window\n[Desktop Entry]\nName=Firefox\n[Desktop Action x]\nStartupWMClass=no\n",
       "Firefox", std::nullopt},
      {"escapes", "[Desktop Entry]\nName=A\\sB\\\\C\\tD\n", "A B\\C\tD", std::nullopt},
      {"first of a repeated key", "[Desktop Entry]\nName=One\nName=Two\n", "One", std::nullopt},
      {"bytes kept as they are", "[Desktop Entry]\nName=Caf\xE9\n", "Caf\xE9", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::optional<DesktopEntry> entry = parse_desktop_entry("app", row.text);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "app");
    EXPECT_EQ(entry->name, row.name);
    EXPECT_EQ(entry->startup_wm_class, row.wm_class);
  }
  // Text without a [Desktop Entry] group, or no text at all, produces no entry.
  EXPECT_FALSE(parse_desktop_entry("app", "[Other]\nName=x\n"));
  EXPECT_FALSE(parse_desktop_entry("app", ""));
}

// Folders are searched in list order, and only files ending in .desktop count.
TEST(DesktopEntryIndexTest, EarlierFoldersWinAndFilesAreFoundByIdAndWMClass) {
  TempDir home, system;
  home.write("applications/code.desktop", "[Desktop Entry]\nName=My Code\n");  // shadows, no StartupWMClass
  system.write("applications/code.desktop", "[Desktop Entry]\nName=Visual Studio Code\nStartupWMClass=Code\n");
  system.write("applications/org.gnome.Terminal.desktop", "[Desktop Entry]\nName=Terminal\n");
  system.write("applications/idea.desktop", "[Desktop Entry]\nName=IntelliJ IDEA\nStartupWMClass=jetbrains-idea\n");
  system.write("applications/readme.txt", "[Desktop Entry]\nName=not an entry\nStartupWMClass=readme\n");
  // The missing folder in the middle must not stop the scan of the system folder after it.
  DesktopEntryIndex index({home.path() / "applications", home.path() / "missing", system.path() / "applications"});

  ASSERT_TRUE(index.find_by_id("code"));
  EXPECT_EQ(index.find_by_id("code")->name, "My Code");
  EXPECT_EQ(index.find_by_id("org.gnome.Terminal")->name, "Terminal");
  EXPECT_FALSE(index.find_by_id("readme"));
  // The home code.desktop has no StartupWMClass and hides the system file with the same id, so the
  // class that system file named is not found anywhere.
  EXPECT_FALSE(index.find_by_startup_wm_class("Code"));  // the shadowed entry does not count
  ASSERT_TRUE(index.find_by_startup_wm_class("jetbrains-idea"));
  EXPECT_EQ(index.find_by_startup_wm_class("jetbrains-idea")->id, "idea");
  EXPECT_FALSE(index.find_by_startup_wm_class("readme"));
  // Class lookup compares exactly, case included.
  EXPECT_FALSE(index.find_by_startup_wm_class("Jetbrains-idea"));  // exact match
}

TEST(DesktopEntryIndexTest, ADisplayedEntryWinsAStartupWMClassTie) {
  TempDir home, system;
  // Hidden helper first in file-name order, displayed entry after it.
  system.write("applications/a-handler.desktop", "[Desktop Entry]\nNoDisplay=true\nStartupWMClass=One\n");
  system.write("applications/b-main.desktop", "[Desktop Entry]\nStartupWMClass=One\n");
  // Hidden in the earlier folder, displayed in the later one.
  home.write("applications/helper.desktop", "[Desktop Entry]\nNoDisplay=true\nStartupWMClass=Two\n");
  system.write("applications/main.desktop", "[Desktop Entry]\nNoDisplay=false\nStartupWMClass=Two\n");
  // Two displayed entries, and two hidden ones: the first keeps the class.
  system.write("applications/c-first.desktop", "[Desktop Entry]\nStartupWMClass=Three\n");
  system.write("applications/d-second.desktop", "[Desktop Entry]\nStartupWMClass=Three\n");
  system.write("applications/e-first.desktop", "[Desktop Entry]\nNoDisplay=true\nStartupWMClass=Four\n");
  system.write("applications/f-second.desktop",
               "[Desktop Entry]\nNoDisplay=true\nNoDisplay=false\nStartupWMClass=Four\n");  // first key wins
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});
  struct Row {
    const char* wm_class;
    const char* id;
  };
  // One: the displayed b-main beats the hidden a-handler despite file order. Two: the displayed
  // main in the later folder beats the NoDisplay helper in the earlier folder. Three: of two
  // displayed entries, c-first comes first in name order. Four: the first NoDisplay key of
  // f-second is true, so both entries are hidden and e-first keeps the class.
  const std::vector<Row> rows = {{"One", "b-main"}, {"Two", "main"}, {"Three", "c-first"}, {"Four", "e-first"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wm_class);
    std::optional<DesktopEntry> entry = index.find_by_startup_wm_class(row.wm_class);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, row.id);
  }
}

TEST(DesktopEntryIndexTest, AHiddenEntryDoesNotExist) {
  TempDir home, system;
  // Beside the displayed entry, earlier in file-name order: it must not win the class.
  system.write("applications/cursor-helper.desktop",
               "[Desktop Entry]\nName=Cursor Helper\nHidden=true\nStartupWMClass=Cursor\n");
  system.write("applications/cursor.desktop",
               "[Desktop Entry]\nName=Cursor\nStartupWMClass=Cursor\n");
  // The user's Hidden copy deletes the system entry of the same id.
  home.write("applications/org.gnome.Nautilus.desktop", "[Desktop Entry]\nHidden=true\n");
  system.write("applications/org.gnome.Nautilus.desktop",
               "[Desktop Entry]\nName=Files\nStartupWMClass=Org.gnome.Nautilus\n");
  // The only entry naming a class, and a Hidden key that is not the first.
  system.write("applications/lone.desktop", "[Desktop Entry]\nHidden=true\nStartupWMClass=Lone\n");
  system.write("applications/shown.desktop",
               "[Desktop Entry]\nName=Shown\nHidden=false\nHidden=true\nStartupWMClass=Shown\n");
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});

  ASSERT_TRUE(index.find_by_startup_wm_class("Cursor"));
  EXPECT_EQ(index.find_by_startup_wm_class("Cursor")->id, "cursor");
  // A Hidden entry cannot be found by id either.
  EXPECT_FALSE(index.find_by_id("cursor-helper"));
  // The Hidden=true of the home copy removes the system entry with that id, and with it the class
  // that entry named.
  EXPECT_FALSE(index.find_by_id("org.gnome.Nautilus"));
  EXPECT_FALSE(index.find_by_startup_wm_class("Org.gnome.Nautilus"));
  // Being the only entry that names Lone does not help a Hidden one.
  EXPECT_FALSE(index.find_by_startup_wm_class("Lone"));
  ASSERT_TRUE(index.find_by_id("shown"));
  // The first Hidden key, false, is the one that counts.
  EXPECT_FALSE(index.find_by_id("shown")->hidden);
  EXPECT_EQ(index.find_by_startup_wm_class("Shown")->id, "shown");
}

TEST(DesktopEntryIndexTest, SubfoldersGiveDesktopIdsJoinedWithHyphens) {
  TempDir home, system;
  home.write("applications/vendor/cursor.desktop", "[Desktop Entry]\nName=Cursor (home)\nStartupWMClass=Cursor\n");
  system.write("applications/vendor-cursor.desktop", "[Desktop Entry]\nName=Cursor (system)\n");
  system.write("applications/a/b/c.desktop", "[Desktop Entry]\nName=Deep\n");
  // A Hidden entry in a subfolder deletes the same id in a later folder.
  home.write("applications/kde4/old.desktop", "[Desktop Entry]\nHidden=true\n");
  system.write("applications/kde4-old.desktop", "[Desktop Entry]\nName=Old\n");
  system.write("applications/vendor/notes.txt", "[Desktop Entry]\nName=not an entry\n");
  // A link back up is not followed.
  fs::create_directory_symlink("..", system.path() / "applications/a/up");
  // The link made above makes applications/a/up point at applications itself; following it would
  // yield ids such as a-up-a-b-c, which the last row rules out.
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});

  struct Row {
    const char* id;
    std::optional<std::string> name;
  };
  // vendor/cursor.desktop becomes vendor-cursor and a/b/c.desktop becomes a-b-c. A file's bare
  // name is not an id of its own. The Hidden kde4/old copy deletes kde4-old. notes.txt is not an
  // entry.
  const std::vector<Row> rows = {
      {"vendor-cursor", "Cursor (home)"},  // the earlier folder wins, subfolder or not
      {"a-b-c", "Deep"},
      {"kde4-old", std::nullopt},
      {"cursor", std::nullopt},
      {"c", std::nullopt},
      {"vendor-notes", std::nullopt},
      {"a-up-a-b-c", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    std::optional<DesktopEntry> entry = index.find_by_id(row.id);
    EXPECT_EQ(entry ? entry->name : std::nullopt, row.name);
  }
  ASSERT_TRUE(index.find_by_startup_wm_class("Cursor"));
  // The class comes from the home entry that won the id.
  EXPECT_EQ(index.find_by_startup_wm_class("Cursor")->id, "vendor-cursor");
}

TEST(DesktopEntryIndexTest, AWindowFindsItsEntryByStartupWMClassElseByDesktopId) {
  TempDir home, system;
  home.write("applications/dev.zed.Zed.desktop", "[Desktop Entry]\nName=Zed\n");
  system.write("applications/alacritty.desktop", "[Desktop Entry]\nName=Alacritty\n");
  system.write("applications/alacritty-work.desktop",
               "[Desktop Entry]\nName=Alacritty (work)\nStartupWMClass=Alacritty\n");
  system.write("applications/foot.desktop", "[Desktop Entry]\nName=Foot\n");
  system.write("applications/Notes.desktop", "[Desktop Entry]\nName=Notes (capital)\n");
  system.write("applications/notes.desktop", "[Desktop Entry]\nName=Notes (small)\n");
  system.write("applications/gone.desktop", "[Desktop Entry]\nName=Gone\nHidden=true\n");
  system.write("applications/Tie.desktop", "[Desktop Entry]\nName=Tie (helper)\nNoDisplay=true\n");
  system.write("applications/tie.desktop", "[Desktop Entry]\nName=Tie\n");
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});

  using S = std::optional<std::string>;
  struct Row {
    const char* label;
    S wm_class;
    S wm_instance;
    S id;
  };
  // A StartupWMClass equal to the class wins first. Next comes an id equal to the class, in any
  // case, with exact case preferred. Only after those does an id equal to the instance count. Ties
  // in another case go first to a displayed entry, then to file-name order, where "Notes" sorts
  // before "notes" because 'N' precedes 'n' in byte order. A Hidden entry is never returned, even
  // when the instance equals its id.
  const std::vector<Row> rows = {
      {"id equal to the class", "dev.zed.Zed", "dev.zed.Zed", "dev.zed.Zed"},
      {"id equal to the class in another case", "Dev.Zed.zed", S(), "dev.zed.Zed"},
      {"StartupWMClass before an id", "Alacritty", "Alacritty", "alacritty-work"},
      {"id equal to the instance", "Footclient", "foot", "foot"},
      {"the class before the instance", "Foot", "notes", "foot"},
      {"an id as written before one in another case", "notes", S(), "notes"},
      {"two ids in another case: file-name order", "NOTES", S(), "Notes"},
      {"two ids in another case: a shown one before a NoDisplay one", "TIE", S(), "tie"},
      {"an id as written, NoDisplay or not", "Tie", S(), "Tie"},
      {"a Hidden entry", "Gone", "gone", S()},
      {"no entry", "XTerm", "xterm", S()},
      {"no WM_CLASS", S(), S(), S()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Only the of_wm_class result is checked, and the first argument is empty in every row.
    std::optional<DesktopEntry> entry = index.find_for_window(std::nullopt, row.wm_class, row.wm_instance).of_wm_class;
    EXPECT_EQ(entry ? S(entry->id) : S(), row.id);
  }
}

// inotify's IN_OPEN reports every open of a file or of the folder itself: a
// stat does not open anything, a scan opens the folder and reads its files.
class OpenWatch {
 public:
  // The descriptor is non-blocking, so opened() can drain it without waiting. Errors from
  // inotify_add_watch are not checked, and ok() only tells whether the inotify descriptor was
  // created.
  explicit OpenWatch(const std::vector<fs::path>& folders) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const fs::path& folder : folders) inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenWatch() { ::close(fd_); }
  bool ok() const { return fd_ >= 0; }
  // Whether anything was opened since the last call.
  bool opened() {
    bool any = false;
    // Reads until read returns 0 or -1, which on the non-blocking descriptor means the queue is
    // empty. The events are discarded; only whether any arrived matters.
    alignas(inotify_event) char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) any = true;
    return any;
  }

 private:
  int fd_;
};

TEST(DesktopEntryIndexTest, AChangedEntryIsSeenWithoutReadingUnchangedOnes) {
  TempDir dir;
  fs::path apps = dir.path() / "applications";
  dir.write("applications/zed.desktop", "[Desktop Entry]\nName=Zed\n");
  dir.write("applications/vendor/cursor.desktop", "[Desktop Entry]\nName=Cursor\n");
  DesktopEntryIndex index({apps});
  // Only opens inside applications and vendor are reported; a file in another subfolder is not
  // seen.
  OpenWatch watch({apps, apps / "vendor"});
  ASSERT_TRUE(watch.ok());
  ASSERT_TRUE(index.find_by_id("zed"));
  EXPECT_TRUE(watch.opened());  // the first look scans

  // Each step changes the folders as a user or a package does. Where only a
  // file changes, the folders' times are put back where they were, so that
  // only the file tells; where a folder changes, its time is moved on by a
  // second, as a kernel whose timestamps are coarser than the test's steps
  // would not.
  auto keep_folder_times = [&](const std::function<void()>& change) {
    // Saves both folder times, runs the change, then writes the saved times back.
    auto top = fs::last_write_time(apps);
    auto vendor = fs::last_write_time(apps / "vendor");
    change();
    fs::last_write_time(apps, top);
    fs::last_write_time(apps / "vendor", vendor);
  };
  // Adds one second to the folder's modification time, enough to differ even under coarse
  // timestamps.
  auto move_on = [](const fs::path& folder) {
    fs::last_write_time(folder, fs::last_write_time(folder) + std::chrono::seconds(1));
  };
  auto append = [](const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app) << text;
  };
  // Same size, old modification time: only the status-change time moves
  // (written again until it has, on a kernel with coarse timestamps).
  auto rewrite_keeping_mtime = [&](const std::string& relative, const std::string& text) {
    // Setting the modification time back still updates the status-change time, so comparing ctime
    // with its earlier value shows when the rewrite has become visible. Until then the write is
    // repeated every millisecond.
    fs::path file = apps.parent_path() / relative;
    auto ctime = [&] {
      struct stat st {};
      ::stat(file.c_str(), &st);
      return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    const auto before = ctime();
    const auto mtime = fs::last_write_time(file);
    for (;;) {
      dir.write(relative, text);
      fs::last_write_time(file, mtime);
      if (ctime() != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  struct Row {
    const char* label;
    std::function<void()> change;
    const char* id;
    std::optional<std::string> name;
  };
  // In the rewrite row the new name has the same length as the old one, so neither size nor
  // modification time reveals that change. Additions and removals move a folder's time instead.
  const std::vector<Row> rows = {
      {"nothing changed", [] {}, "zed", "Zed"},
      {"Hidden=true appended", [&] { keep_folder_times([&] { append(apps / "zed.desktop", "Hidden=true\n"); }); },
       "zed", std::nullopt},
      {"an entry in a subfolder edited",
       [&] {
         keep_folder_times([&] { dir.write("applications/vendor/cursor.desktop", "[Desktop Entry]\nName=Cursor 2\n"); });
       },
       "vendor-cursor", "Cursor 2"},
      {"rewritten with its old modification time and size",
       [&] {
         keep_folder_times(
             [&] { rewrite_keeping_mtime("applications/vendor/cursor.desktop", "[Desktop Entry]\nName=Kursor 2\n"); });
       },
       "vendor-cursor", "Kursor 2"},
      {"a new file",
       [&] {
         dir.write("applications/top.desktop", "[Desktop Entry]\nName=Top\n");
         move_on(apps);
       },
       "top", "Top"},
      {"a new file in a subfolder",
       [&] {
         dir.write("applications/vendor/new.desktop", "[Desktop Entry]\nName=New\n");
         move_on(apps / "vendor");
       },
       "vendor-new", "New"},
      {"a new subfolder",
       [&] {
         dir.write("applications/other/x.desktop", "[Desktop Entry]\nName=X\n");
         move_on(apps);
       },
       "other-x", "X"},
      {"a file removed",
       [&] {
         fs::remove(apps / "vendor/new.desktop");
         move_on(apps / "vendor");
       },
       "vendor-new", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The first lookup after each change must already show it.
    row.change();
    std::optional<DesktopEntry> entry = index.find_by_id(row.id);
    EXPECT_EQ(entry ? entry->name : std::nullopt, row.name);
    // Looks while nothing changes stat the files and open none of them.
    (void)watch.opened();
    // The drain above drops the opens caused by the rescan and by the change itself, so only these
    // three quiet lookups are judged.
    for (int i = 0; i < 3; ++i) index.find_by_id(row.id);
    EXPECT_FALSE(watch.opened());
  }
}

TEST(DesktopEntryIndexTest, EntriesThatAreNoRegularFilesArePassedOver) {
  TempDir home, system;
  system.write("applications/code.desktop", "[Desktop Entry]\nName=Visual Studio Code\n");
  fs::create_directories(home.path() / "applications");
  // The FIFO is named like the real entry; a device node is made where the
  // test may make one.
  ASSERT_FALSE(
      test_support::make_special_file(test_support::SpecialFile::fifo, home.path() / "applications/code.desktop"));
  // The directory and device kinds are made where possible, and their results are ignored; only
  // the FIFO above must be created.
  for (auto kind : {test_support::SpecialFile::directory, test_support::SpecialFile::device}) {
    (void)test_support::make_special_file(
        kind, home.path() / "applications" / (test_support::special_file_name(kind) + ".desktop"));
  }
  // Opening a FIFO for reading waits for a writer, so a scan that opened it would not return by
  // itself.
  test_support::HangGuard guard("a scan of desktop entries that are no regular files");
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});
  // The FIFO neither holds the scan nor shadows the real entry.
  ASSERT_TRUE(index.find_by_id("code"));
  // The real code.desktop in the system folder is found as though the FIFO were not there.
  EXPECT_EQ(index.find_by_id("code")->name, "Visual Studio Code");
  EXPECT_FALSE(index.find_by_id("Directory"));
  EXPECT_FALSE(index.find_by_id("Device"));
}

TEST(DesktopEntryIndexTest, TwoThreadsAtOnce) {
  TempDir dir;
  dir.write("applications/a.desktop", "[Desktop Entry]\nName=A\nStartupWMClass=A-class\n");
  fs::path apps = dir.path() / "applications";
  DesktopEntryIndex index({apps});
  // 200 rounds of both lookups. An ASSERT failing inside the lambda ends only that call of the
  // lambda.
  auto reader = [&] {
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(index.find_by_startup_wm_class("A-class")->name, "A");
      ASSERT_EQ(index.find_by_id("a")->name, "A");
    }
  };
  std::thread other(reader);
  // Each of the 20 rounds moves the folder time a second ahead and then reads, so lookups on both
  // threads run into rescans.
  for (int i = 0; i < 20; ++i) {  // force rescans while the other thread reads
    fs::last_write_time(apps, fs::last_write_time(apps) + std::chrono::seconds(1));
    reader();
  }
  other.join();
}

class XdgDirsTest : public testing::Test {
 protected:
  // Records HOME, XDG_DATA_HOME and XDG_DATA_DIRS, with an absent variable stored as nullopt;
  // TearDown sets or unsets each one again, so rows may change them freely.
  void SetUp() override {
    save("HOME");
    save("XDG_DATA_HOME");
    save("XDG_DATA_DIRS");
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // A null value unsets the variable.
  static void set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(XdgDirsTest, FollowsTheBaseDirectoryRules) {
  struct Row {
    const char* data_home;
    const char* data_dirs;
    std::vector<fs::path> dirs;
  };
  // Unset and empty variables give the same defaults: $HOME/.local/share, then /usr/local/share
  // and /usr/share, each with applications appended. A relative XDG_DATA_HOME falls back to the
  // home default. Relative and empty items of XDG_DATA_DIRS are dropped without bringing back its
  // defaults.
  const std::vector<Row> rows = {
      {nullptr, nullptr,
       {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {"", "", {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {"/data", "/opt/share:/usr/share", {"/data/applications", "/opt/share/applications", "/usr/share/applications"}},
      {"relative/data", "relative:/usr/share:",
       {"/home/u/.local/share/applications", "/usr/share/applications"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.data_home ? row.data_home : "(unset)") + " " + (row.data_dirs ? row.data_dirs : "(unset)"));
    set("HOME", "/home/u");
    set("XDG_DATA_HOME", row.data_home);
    set("XDG_DATA_DIRS", row.data_dirs);
    // HOME is set again in every row, so the defaults always resolve under /home/u.
    EXPECT_EQ(xdg_application_dirs(), row.dirs);
  }
}

TEST(ResolveFrontmostApplicationTest, ApplicationIdThenDesktopEntryThenWMClass) {
  TempDir dir;
  dir.write("applications/org.gnome.TextEditor.desktop", "[Desktop Entry]\nName=Text Editor\n");
  dir.write("applications/code.desktop", "[Desktop Entry]\nName=Visual Studio Code\nStartupWMClass=Code\n");
  // Sorts before code.desktop and names the same class, as the editor's package installs it.
  dir.write("applications/code-url-handler.desktop",
            "[Desktop Entry]\nName=Visual Studio Code - URL Handler\nNoDisplay=true\nStartupWMClass=Code\n");
  dir.write("applications/chrome-abc.desktop", "[Desktop Entry]\nName=Calendar\nStartupWMClass=crx_abc\n");
  dir.write("applications/nameless.desktop", "[Desktop Entry]\nStartupWMClass=Nameless\n");
  DesktopEntryIndex index({dir.path() / "applications"});
  using S = std::optional<std::string>;
  struct Row {
    const char* label;
    X11WindowIdentity window;
    S name;
    S bundle_id;
  };
  // In the code/Code row, StartupWMClass Code names two entries; the displayed code.desktop beats
  // the NoDisplay handler, so its Name and id are reported. Where no entry matches, the WM_CLASS
  // class gives both values, or the instance when the class is missing. An entry without Name
  // takes the class as its name. A desktop-file property loses its .desktop suffix. An application
  // id with nothing else yields only a bundle id.
  const std::vector<Row> rows = {
      {"GTK application id with an entry", {"org.gnome.TextEditor", S(), "gnome-text-editor", "Gnome-text-editor"},
       "Text Editor", "org.gnome.TextEditor"},
      {"GTK id before the KDE desktop file", {"org.example.A", "org.example.B", S(), "A"}, "A", "org.example.A"},
      {"KDE desktop file without an entry", {S(), "org.kde.konsole", "konsole", "konsole"}, "Konsole", "org.kde.konsole"},
      {"KDE desktop file given with its suffix", {S(), "org.gnome.TextEditor.desktop", S(), "X"}, "Text Editor",
       "org.gnome.TextEditor"},
      {"application id without entry or class", {"org.example.Bare", S(), S(), S()}, S(), "org.example.Bare"},
      {"StartupWMClass matches the class", {S(), S(), "code", "Code"}, "Visual Studio Code", "code"},
      {"StartupWMClass matches the instance", {S(), S(), "crx_abc", "Google-chrome"}, "Calendar", "chrome-abc"},
      {"entry without Name", {S(), S(), "nameless", "Nameless"}, "Nameless", "nameless"},
      {"WM_CLASS only", {S(), S(), "xterm", "XTerm"}, "XTerm", "XTerm"},
      {"WM_CLASS without its class part", {S(), S(), "xterm", S()}, "xterm", "xterm"},
      {"desktop id equal to the class but for case", {S(), S(), "gnome-text-editor", "Org.gnome.TextEditor"},
       "Text Editor", "org.gnome.TextEditor"},
      {"desktop id equal to the instance", {S(), S(), "org.gnome.TextEditor", "Gnome-text-editor"}, "Text Editor",
       "org.gnome.TextEditor"},
      {"nothing at all", {}, S(), S()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The window's fields are GTK application id, desktop-file property, WM_CLASS instance and
    // class, in that order.
    FrontmostApplication app = resolve_frontmost_application(row.window, index);
    EXPECT_EQ(app.localized_name, row.name);
    EXPECT_EQ(app.bundle_id, row.bundle_id);
  }
}

// From a window's identifying properties and the desktop entries around it
// to what the daemon is told: the reported bundle identifier and whether the
// application is a development tool. Every name the window goes by is
// tested, so an entry that claims a listed window never hides it.
TEST(ResolveFrontmostApplicationTest, EveryIdentityOfTheWindowIsTested) {
  // The home folder comes before the system folder, so its entries shadow system entries with the
  // same id and win ties for a class.
  TempDir home, system;  // ~/.local/share and /usr/share
  // A user's own launcher for a terminal; it shadows the system entry's class.
  home.write("applications/alacritty-work.desktop",
             "[Desktop Entry]\nName=Alacritty (work)\nExec=alacritty --class Alacritty -e tmux\n"
             "StartupWMClass=Alacritty\n");
  system.write("applications/Alacritty.desktop",
               "[Desktop Entry]\nName=Alacritty\nStartupWMClass=Alacritty\n");
  // A Hidden helper beside the editor's entry, earlier in file-name order.
  system.write("applications/cursor-helper.desktop",
               "[Desktop Entry]\nName=Cursor Helper\nHidden=true\nStartupWMClass=Cursor\n");
  system.write("applications/cursor.desktop",
               "[Desktop Entry]\nName=Cursor\nStartupWMClass=Cursor\n");
  // A Snap entry, <snap>_<app>.desktop, naming the IDE's WM_CLASS.
  system.write("applications/intellij-idea-community_intellij-idea-community.desktop",
               "[Desktop Entry]\nName=IntelliJ IDEA Community Edition\n"
               "StartupWMClass=jetbrains-idea-ce\n");
  // The editor's URL handler: NoDisplay, and it loses the tie.
  system.write("applications/code-url-handler.desktop",
               "[Desktop Entry]\nName=Visual Studio Code - URL Handler\nNoDisplay=true\n"
               "StartupWMClass=Code\n");
  system.write("applications/code.desktop",
               "[Desktop Entry]\nName=Visual Studio Code\nStartupWMClass=Code\n");
  // A NoDisplay entry that is the only one naming its class still counts.
  system.write("applications/codium-url-handler.desktop",
               "[Desktop Entry]\nName=VSCodium - URL Handler\nNoDisplay=true\n"
               "StartupWMClass=VSCodium\n");
  // A user who deleted the system's file manager entry.
  home.write("applications/org.gnome.Nautilus.desktop", "[Desktop Entry]\nHidden=true\n");
  system.write("applications/org.gnome.Nautilus.desktop", "[Desktop Entry]\nName=Files\n");
  system.write("applications/org.gnome.Terminal.desktop", "[Desktop Entry]\nName=Terminal\n");
  system.write("applications/app.drey.Warp.desktop", "[Desktop Entry]\nName=Warp\n");
  system.write("applications/jetbrains-toolbox.desktop",
               "[Desktop Entry]\nName=JetBrains Toolbox\nStartupWMClass=jetbrains-toolbox\n");
  DesktopEntryIndex index({home.path() / "applications", system.path() / "applications"});

  using S = std::optional<std::string>;
  struct Row {
    const char* label;
    X11WindowIdentity window;  // GTK id, KDE desktop file, WM_CLASS instance and class
    S name;
    S bundle_id;
    bool dev_tool;
  };
  // An id without an entry does not end the search. In the unlisted GTK id row the bundle id falls
  // to the class, and in the unlisted desktop-file row it falls to the instance, and both are
  // flagged. The Hidden file-manager row is found through its GTK id, named by its class and not
  // flagged. The case-variant row shows that the flag depends on exact case.
  const std::vector<Row> rows = {
      {"a user's launcher claims a listed class", {S(), S(), "Alacritty", "Alacritty"},
       "Alacritty (work)", "Alacritty", true},
      {"a Hidden entry does not exist", {S(), S(), "cursor", "Cursor"}, "Cursor", "cursor", true},
      {"a Snap entry claims a listed class", {S(), S(), "jetbrains-idea-ce", "jetbrains-idea-ce"},
       "IntelliJ IDEA Community Edition", "intellij-idea-community_intellij-idea-community", true},
      {"a NoDisplay entry loses the tie", {S(), S(), "code", "Code"},
       "Visual Studio Code", "code", true},
      {"a NoDisplay entry alone", {S(), S(), "vscodium", "VSCodium"},
       "VSCodium - URL Handler", "VSCodium", true},
      {"a Hidden entry found by id",
       {"org.gnome.Nautilus", S(), "org.gnome.Nautilus", "Org.gnome.Nautilus"},
       "Org.gnome.Nautilus", "org.gnome.Nautilus", false},
      {"a listed GTK application id",
       {"org.gnome.Terminal", S(), "gnome-terminal-server", "Gnome-terminal"},
       "Terminal", "org.gnome.Terminal", true},
      {"an unlisted GTK id over a listed class", {"org.example.Term", S(), "kitty", "kitty"},
       "kitty", "kitty", true},
      {"an unlisted KDE desktop file over a listed instance",
       {S(), "org.example.Shell.desktop", "konsole", S()},
       "Konsole", "konsole", true},
      {"a listed KDE desktop file", {S(), "org.kde.konsole", "konsole", "konsole"},
       "Konsole", "org.kde.konsole", true},
      {"the file-transfer program called Warp", {"app.drey.Warp", S(), "warp", "Warp"},
       "Warp", "app.drey.Warp", false},
      {"the IDEs' installer", {S(), S(), "jetbrains-toolbox", "jetbrains-toolbox"},
       "JetBrains Toolbox", "jetbrains-toolbox", false},
      {"a case variant of a fixed identifier", {S(), S(), "dev.zed.zed", "dev.zed.zed"},
       "dev.zed.zed", "dev.zed.zed", false},
      {"no entry, no listed name", {S(), S(), "xterm", "XTerm"}, "XTerm", "XTerm", false},
      {"a listed instance without a class", {S(), S(), "kitty", S()}, "kitty", "kitty", true},
      {"an instance without a class that an entry's id names", {S(), S(), "code", S()}, "Visual Studio Code",
       "code", true},
      {"nothing at all", {}, S(), S(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    FrontmostApplication app = resolve_frontmost_application(row.window, index);
    EXPECT_EQ(app.localized_name, row.name);
    EXPECT_EQ(app.bundle_id, row.bundle_id);

    // Hands read_active_window what the Linux layer resolved.
    test_support::FakeFrontmostSource source(app, 0.0);
    // The fake source hands the resolved app to read_active_window. Every row expects is_ide to
    // equal is_dev_tool.
    ActiveWindow window = read_active_window(source);
    EXPECT_EQ(window.bundle_id, row.bundle_id);
    EXPECT_EQ(window.is_dev_tool, row.dev_tool);
    EXPECT_EQ(window.is_ide, row.dev_tool);
  }
}

}  // namespace
}  // namespace fw
