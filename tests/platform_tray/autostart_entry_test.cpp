// The autostart entry as GLib reads desktop entries (its key-file reader
// for the string escapes, its shell-style splitting for the quoting): Exec
// gives back the executable's path unchanged, however odd the path.

#include <glib.h>
#include <gtest/gtest.h>

#include "app/launch_at_login.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

TEST(AutostartEntry, DesktopReaderGetsTheExactPathBack) {
  const char* paths[] = {
      "/usr/bin/ferrowatch",
      "/opt/Ferro Watch/ferrowatch",
      "/opt/a$b \"q\" `c`/ferrowatch",
      "/opt/back\\slash it's/ferrowatch",
      "/opt/100% sure/ferrowatch",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    test_support::TempDir dir;
    LaunchAtLoginSettings settings;
    settings.autostart_dir = dir.path();
    settings.executable = path;
    ASSERT_TRUE(enable_launch_at_login(settings).ok());
    const std::string file = (dir.path() / "com.ferrowatch.desktop.desktop").string();
    g_autoptr(GKeyFile) entry = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(entry, file.c_str(), G_KEY_FILE_NONE, nullptr));
    g_autofree gchar* name = g_key_file_get_string(entry, "Desktop Entry", "Name", nullptr);
    EXPECT_STREQ(name, "Ferrowatch");
    // The command line as GLib will run it: one argument, the path itself.
    g_autofree gchar* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
    ASSERT_NE(exec, nullptr);
    gint argc = 0;
    g_auto(GStrv) argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
    ASSERT_EQ(argc, 1) << exec;
    // GLib replaces the field code escape "%%" only when it launches.
    std::string arg = argv[0];
    for (auto at = arg.find("%%"); at != std::string::npos; at = arg.find("%%", at + 1)) arg.erase(at, 1);
    EXPECT_EQ(arg, path);
  }
}

}  // namespace
}  // namespace fw
