#pragma once
// Where the daemon lives relative to the application's executable, which
// layout to run, and which listed processes are stale copies of it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace fw {

// Candidate paths, each the executable's folder with a relative path
// appended as it is: the ".." components stay in the path and its texts.
struct SidecarCandidates {
  std::filesystem::path launcher;          // ferrowatch-sidecar
  std::filesystem::path bundle_node;       // ../Resources/node
  std::filesystem::path bundle_script;     // ../Resources/bridge.cjs
  std::filesystem::path dev3_node;         // ../../../dist-sidecar/node
  std::filesystem::path dev3_script;       // ../../../dist-sidecar/bridge.cjs
  std::filesystem::path dev2_node;         // ../../dist-sidecar/node
  std::filesystem::path dev2_script;       // ../../dist-sidecar/bridge.cjs
};

// The executable's parent folder is the base; "Cannot determine exe directory"
// when there is none.
Result<SidecarCandidates> sidecar_candidates(const std::filesystem::path& executable);

struct SidecarCommand {
  std::string program;
  std::vector<std::string> args;
};

// Bundle first, then the development folders three and two levels up, then
// the bare launcher; else "Could not find a runnable sidecar. Checked: ...".
Result<SidecarCommand> choose_sidecar_command(const SidecarCandidates& c);

struct ProcessEntry {
  std::uint32_t pid;
  std::uint32_t ppid;
  std::string command;
};

// Parses `ps -axo pid=,ppid=,command=` output (already decoded as UTF-8);
// lines that do not start with two unsigned numbers are skipped.
std::vector<ProcessEntry> parse_process_listing(std::string_view listing);

// A stale copy was orphaned and its command holds the launcher path, the
// bundle's script path, or that path without its "/". Orphans are adopted by
// process 1, or, in a systemd user session, by the user's service manager
// (`systemd --user` marks itself as the subreaper of the session), so a
// parent that is that manager counts as process 1 does.
std::vector<ProcessEntry> stale_sidecar_entries(const std::vector<ProcessEntry>& entries,
                                                const SidecarCandidates& c);

}  // namespace fw
