/*
 * Builds and fills the folder that the tray names to hosts for its symbolic icon.
 * default_tray_icon_folder gives a path under the user's runtime directory, and
 * write_tray_icon_folder creates that folder and writes the SVG into it, returning the folder on
 * success.
 */
#include "platform/linux/tray_icon_folder.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace fw {

std::string default_tray_icon_folder() {
  g_autofree gchar* folder = g_build_filename(g_get_user_runtime_dir(), "ferrowatch", "icons", nullptr);
  return folder;
}

Result<std::string> write_tray_icon_folder(std::span<const unsigned char> svg, std::string_view name,
                                           const std::string& folder) {
  // Mode 0700 applies only to folders made here; an existing folder keeps its mode. errno is read
  // straight after the failing call.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return fail("Cannot create " + folder + ": " + std::strerror(errno));
  }
  const std::string file_name = std::string(name) + ".svg";
  g_autofree gchar* path = g_build_filename(folder.c_str(), file_name.c_str(), nullptr);
  g_autoptr(GError) error = nullptr;
  // Written whole under a temporary name and renamed: a host reading the
  // folder never sees half an icon.
  if (!g_file_set_contents(path, reinterpret_cast<const gchar*>(svg.data()), static_cast<gssize>(svg.size()),
                           &error)) {
    return fail(error->message);
  }
  return folder;
}

}  // namespace fw
