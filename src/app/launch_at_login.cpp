#include "app/launch_at_login.hpp"

#include <sys/stat.h>

#include <sstream>
#include <system_error>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "util/utf8.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

// Characters that force quoting of an Exec argument (freedesktop.org desktop entries).
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

Result<fs::path> default_autostart_dir() {
  auto config = xdg_base_dir(XdgBase::config);
  if (!config) return std::move(config).take_error();
  return *config / "autostart";
}

Result<fs::path> entry_path(const LaunchAtLoginSettings& settings) {
  if (settings.autostart_dir) return *settings.autostart_dir / AUTOSTART_FILE_NAME;
  auto dir = default_autostart_dir();
  if (!dir) return std::move(dir).take_error();
  return *dir / AUTOSTART_FILE_NAME;
}

Result<fs::path> executable_path(const LaunchAtLoginSettings& settings) {
  if (settings.executable) return *settings.executable;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("Cannot find the application's executable: " + ec.message());
  return self;
}

std::string quoted_argument(std::string_view path) {
  if (path.find_first_of(reserved) == std::string_view::npos) return std::string(path);
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string desktop_string(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// Key=value of the [Desktop Entry] group, spaces around "=" allowed.
bool switched_off(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool in_entry = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const auto eq = line.find('=');
    if (!in_entry || eq == std::string::npos) continue;
    const std::string key(trim_white_space(std::string_view(line).substr(0, eq)));
    const std::string value(trim_white_space(std::string_view(line).substr(eq + 1)));
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      return true;
    }
  }
  return false;
}

}  // namespace

Result<std::string> desktop_exec_value(std::string_view path) {
  if (!is_valid_utf8(path)) return fail("The application's path is not valid UTF-8");
  if (path.empty() || path.front() != '/') return fail("The application's path is not absolute");
  std::string argument;
  for (char c : quoted_argument(path)) {
    argument += c;
    if (c == '%') argument += '%';  // "%%" is a literal percent sign, not a field code
  }
  return desktop_string(argument);
}

Result<std::string> autostart_entry_text(std::string_view executable) {
  auto exec = desktop_exec_value(executable);
  if (!exec) return std::move(exec).take_error();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Ferrowatch\n"
         "Exec=" + *exec + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Result<void> enable_launch_at_login(const LaunchAtLoginSettings& settings) {
  auto path = entry_path(settings);
  if (!path) return std::move(path).take_error();
  auto exe = executable_path(settings);
  if (!exe) return std::move(exe).take_error();
  auto text = autostart_entry_text(exe->string());
  if (!text) return std::move(text).take_error();
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fail("Cannot create " + path->parent_path().string() + ": " + ec.message());
  // The settings files' replacement: a session that starts meanwhile sees
  // the old entry or the new one, never half of one, and a FIFO, a device,
  // a socket or an entry made read-only stays as it is.
  constexpr mode_t new_file_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  if (auto written = replace_user_file(*path, *text, new_file_mode); !written) {
    return fail("Cannot write " + path->string() + ": " + written.error());
  }
  return success();
}

Result<void> disable_launch_at_login(const LaunchAtLoginSettings& settings) {
  auto path = entry_path(settings);
  if (!path) return std::move(path).take_error();
  std::error_code ec;
  fs::remove(*path, ec);  // an entry that is not there is already off
  if (ec) return fail("Cannot remove " + path->string() + ": " + ec.message());
  return success();
}

Result<bool> launch_at_login_enabled(const LaunchAtLoginSettings& settings) {
  auto path = entry_path(settings);
  if (!path) return std::move(path).take_error();
  if (!path_exists(*path)) return false;
  // Anything else than a regular file there is answered with why, not as
  // an entry that is switched off.
  auto text = read_regular_file(*path, SizeLimit::settings_file);
  if (!text) return fail("Cannot read " + path->string() + ": " + text.error());
  return !switched_off(*text);
}

std::optional<Result<std::string>> run_launch_at_login_command(std::string_view command,
                                                               const LaunchAtLoginSettings& settings) {
  auto null_or_error = [](Result<void> r) -> Result<std::string> {
    if (!r) return std::move(r).take_error();
    return std::string("null");
  };
  if (command == AUTOSTART_ENABLE) return null_or_error(enable_launch_at_login(settings));
  if (command == AUTOSTART_DISABLE) return null_or_error(disable_launch_at_login(settings));
  if (command == AUTOSTART_IS_ENABLED) {
    auto enabled = launch_at_login_enabled(settings);
    if (!enabled) return Result<std::string>(std::move(enabled).take_error());
    return Result<std::string>(std::string(*enabled ? "true" : "false"));
  }
  return std::nullopt;
}

}  // namespace fw
