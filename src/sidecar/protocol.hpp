#pragma once
// The bytes exchanged with the tracking daemon: one compact JSON object per
// line on its standard input and output, and free text on its standard error.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "sidecar/json_rpc_response.hpp"
#include "sidecar/sidecar_state.hpp"

namespace fw {

// `{"id":0,"jsonrpc":"2.0","method":"<method>"}` and a line feed.
std::string request_line(std::string_view method);

// `{"jsonrpc":"2.0","method":"<method>","params":<params>}` and a line feed;
// keys in ascending byte order at every level, as generic objects hold them.
std::string notification_line(std::string_view method, const nlohmann::json& params);

// A message is a notification when it has no id and its "result" is an object
// whose "method" is text. `data` is that result object.
struct Notification {
  const std::string& method;
  const nlohmann::json& data;
};
std::optional<Notification> as_notification(const JsonRpcResponse& message);

// What one notification does to the state; each is applied under one lock.
void apply_started(SidecarState& state);
void apply_error(SidecarState& state, const std::string& message);
void apply_status_update(SidecarState& state, const nlohmann::json& data);

// The error stream's two recognised phrases; the first match wins.
enum class StderrPhrase { none, authenticated_as, daemon_started };
StderrPhrase scan_stderr_line(std::string_view line);
void apply_stderr_phrase(SidecarState& state, StderrPhrase phrase);

}  // namespace fw
