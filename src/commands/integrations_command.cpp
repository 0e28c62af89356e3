/*
 * Reports which integrations are present: an editor extension entry with the product prefix under
 * ~/.vscode or ~/.cursor, a Chrome profile whose Secure Preferences mention the product word, and
 * whether the daemon runs. Both disk checks share any_entry, which walks one folder level with
 * opendir and readdir and stops at the first entry its visitor accepts. check_integrations does
 * the disk work first, then reads the running flag from the shared state, and writes the combined
 * response as JSON.
 */
#include "commands/integrations_command.hpp"

#include <dirent.h>

#include <functional>
#include <memory>
#include <string_view>

#include "files/home_dir.hpp"
#include "files/text_file.hpp"
#include "sidecar/sidecar_state.hpp"
#include "util/utf8.hpp"

namespace fw {
namespace {

// A match needs the trailing dot, so an entry named just "ferrowatch" or "ferrowatch-x" does not
// count.
constexpr std::string_view extension_prefix = "ferrowatch.";
constexpr std::string_view product_word = "ferrowatch";

// The deleter for unique_ptr, so the directory stream is closed on every return, including the
// early one when the visitor accepts.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Calls `visit` with each entry name in the order the system lists them
// ("." and ".." left out) until it returns true; a folder that cannot be
// listed has no entries.
bool any_entry(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& visit) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  // A failed opendir, such as a missing folder or no permission, reads as no entries, so the
  // caller gets false rather than an error.
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (visit(name)) return true;
  }
  return false;
}

}  // namespace

bool has_extension_entry(const std::filesystem::path& folder) {
  return any_entry(folder, [](std::string_view name) {
    // Names whose bytes begin with the prefix but are not valid UTF-8 are skipped.
    return name.starts_with(extension_prefix) && is_valid_utf8(name);
  });
}

bool chrome_profile_mentions_product(const std::filesystem::path& chrome_folder) {
  return any_entry(chrome_folder, [&](std::string_view name) {
    // Each entry is treated as a profile folder; a plain file there gives a path that does not
    // exist and is passed over.
    const std::filesystem::path preferences = chrome_folder / name / "Secure Preferences";
    if (!path_exists(preferences)) return false;
    auto text = read_utf8_file(preferences);
    // A file that cannot be read counts as no mention; this is a plain substring search, so the
    // word anywhere in the file counts.
    return text && text->find(product_word) != std::string::npos;
  });
}

asio::awaitable<Result<std::string>> check_integrations(SharedSidecarState& state) {
  auto home = home_dir();
  // Without a home folder the whole command fails with home_dir's error instead of reporting false
  // for every check.
  if (!home) co_return std::move(home).take_error();
  IntegrationsResponse response;
  // Because || short-circuits, the Cursor folder is listed only when the VS Code folder has no
  // match.
  response.vscode = has_extension_entry(*home / ".vscode/extensions") ||
                    has_extension_entry(*home / ".cursor/extensions");
  response.chrome = chrome_profile_mentions_product(*home / ".config/google-chrome");
  {
    // Only now, after the file work, is the lock taken.
    auto locked = co_await state.lock();
    response.desktop = locked->running;
  }
  std::string out;
  write_json(out, response);
  co_return out;
}

}  // namespace fw

namespace fw {

asio::awaitable<Result<std::string>> check_integrations_command(const CommandContext& ctx) {
  // The coroutine keeps a reference to the state, so the state must outlive the awaited call.
  return check_integrations(*ctx.state);
}

}  // namespace fw
