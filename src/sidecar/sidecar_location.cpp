/*
 * Finds the daemon's program from the application's executable and spots leftover daemon processes
 * in a process listing. sidecar_candidates builds the paths, and choose_sidecar_command tests them
 * in a fixed order. parse_process_listing turns ps text into entries, and stale_sidecar_entries
 * keeps the orphaned ones whose command mentions the launcher or the bundle's script.
 */
#include "sidecar/sidecar_location.hpp"

#include <charconv>
#include <system_error>

namespace fw {
namespace fs = std::filesystem;

Result<SidecarCandidates> sidecar_candidates(const fs::path& executable) {
  const fs::path base = executable.parent_path();
  // An executable given as a bare name, such as "ferrowatch", has an empty parent and fails here.
  if (base.empty()) return fail("Cannot determine exe directory");
  return SidecarCandidates{
      base / "ferrowatch-sidecar",
      base / "../Resources/node",
      base / "../Resources/bridge.cjs",
      base / "../../../dist-sidecar/node",
      base / "../../../dist-sidecar/bridge.cjs",
      base / "../../dist-sidecar/node",
      base / "../../dist-sidecar/bridge.cjs",
  };
}

namespace {

// Exists when the file system can report on it, following symbolic links.
bool path_exists(const fs::path& p) {
  std::error_code ec;
  // Errors such as permission denied are reported as absent rather than thrown.
  return fs::exists(p, ec);
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Runs of white space act as one separator, and leading or trailing white space is dropped: "  12
// 1 a  b" gives "12", "1", "a", "b".
std::vector<std::string_view> split_white(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_white(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_white(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Unsigned 32-bit decimal; one leading "+" allowed, nothing else but digits.
bool parse_u32(std::string_view text, std::uint32_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars rejects a minus sign and values above 4294967295, so "-7" and "4294967296" both
  // fail, as does "++7"; "+7" reads as 7.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

Result<SidecarCommand> choose_sidecar_command(const SidecarCandidates& c) {
  // For the bundle layout the launcher is run; the bundled node and script only show that the
  // bundle is present.
  if (path_exists(c.bundle_node) && path_exists(c.bundle_script)) return SidecarCommand{c.launcher, {}};
  if (path_exists(c.dev3_node) && path_exists(c.dev3_script)) {
    return SidecarCommand{c.dev3_node, {c.dev3_script}};
  }
  if (path_exists(c.dev2_node) && path_exists(c.dev2_script)) {
    return SidecarCommand{c.dev2_node, {c.dev2_script}};
  }
  if (path_exists(c.launcher)) return SidecarCommand{c.launcher, {}};
  return fail("Could not find a runnable sidecar. Checked: " + c.bundle_node.string() + ", " +
              c.dev3_node.string() + ", " + c.dev2_node.string());
}

std::vector<ProcessEntry> parse_process_listing(std::string_view listing) {
  std::vector<ProcessEntry> entries;
  while (!listing.empty()) {
    size_t nl = listing.find('\n');
    std::string_view line = listing.substr(0, nl);
    // A last line without a line feed is still read, because find returns npos and substr then
    // takes the rest.
    listing.remove_prefix(nl == std::string_view::npos ? listing.size() : nl + 1);

    auto fields = split_white(line);
    ProcessEntry entry{};
    if (fields.size() < 2 || !parse_u32(fields[0], entry.pid) || !parse_u32(fields[1], entry.ppid)) {
      continue;
    }
    // Command words are rejoined with single spaces, so "node   a.js" becomes "node a.js".
    for (size_t i = 2; i < fields.size(); ++i) {
      if (i > 2) entry.command.push_back(' ');
      entry.command.append(fields[i]);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

namespace {

bool is_user_service_manager(std::string_view command) {
  const size_t end = command.find(' ');
  std::string_view program = command.substr(0, end);
  // Only the program's last path component is compared, so "/usr/lib/systemd/systemd --user"
  // matches, while a bare "systemd" with no arguments does not.
  if (auto slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
  return program == "systemd" && end != std::string_view::npos &&
         command.substr(end).find(" --user") != std::string_view::npos;
}

bool adopted_as_orphan(const std::vector<ProcessEntry>& entries, std::uint32_t ppid) {
  if (ppid == 1) return true;
  for (const auto& e : entries) {
    // The first entry with the parent's pid decides; a parent missing from the listing means the
    // entry is not treated as orphaned.
    if (e.pid == ppid) return is_user_service_manager(e.command);
  }
  return false;
}

}  // namespace

std::vector<ProcessEntry> stale_sidecar_entries(const std::vector<ProcessEntry>& entries,
                                                const SidecarCandidates& c) {
  // The paths are compared as unnormalised text, ".." components included, so a process started
  // through a differently written path to the same file does not match.
  const std::string launcher = c.launcher.string();
  const std::string script = c.bundle_script.string();
  const std::string script_relative = !script.empty() && script.front() == '/' ? script.substr(1) : script;
  std::vector<ProcessEntry> stale;
  for (const auto& e : entries) {
    if (!adopted_as_orphan(entries, e.ppid)) continue;
    if (e.command.find(launcher) != std::string::npos || e.command.find(script) != std::string::npos ||
        e.command.find(script_relative) != std::string::npos) {
      stale.push_back(e);
    }
  }
  return stale;
}

}  // namespace fw
