#pragma once
// check_integrations: are the service's editor extension, browser
// extension and this application's daemon in place. Looks at the local
// disk and the shared state (ctx.state); changes nothing and contacts no
// one. `main` puts check_integrations_command into CommandContext::bodies.

#include <asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <tuple>

#include "commands/command_context.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

class SharedSidecarState;

struct IntegrationsResponse {
  bool vscode = false;
  bool chrome = false;
  bool desktop = false;
};

template <>
struct JsonRecord<IntegrationsResponse> {
  static constexpr std::string_view name = "IntegrationsResponse";
  static constexpr std::tuple fields{json_field<&IntegrationsResponse::vscode>("vscode"),
                                     json_field<&IntegrationsResponse::chrome>("chrome"),
                                     json_field<&IntegrationsResponse::desktop>("desktop")};
};

// True when `folder` can be listed and holds an entry (of any kind) whose
// name is valid UTF-8 and begins with "ferrowatch.".
bool has_extension_entry(const std::filesystem::path& folder);

// True when a "Secure Preferences" file below an entry of `chrome_folder`
// contains "ferrowatch".
bool chrome_profile_mentions_product(const std::filesystem::path& chrome_folder);

// `vscode` from ~/.vscode/extensions, then ~/.cursor/extensions; `chrome`
// from Google Chrome's profile folder ~/.config/google-chrome; `desktop`
// from the state's `running`, read after the file work. Rejects only with
// "No home directory".
asio::awaitable<Result<std::string>> check_integrations(SharedSidecarState& state);

asio::awaitable<Result<std::string>> check_integrations_command(const CommandContext& ctx);

}  // namespace fw
