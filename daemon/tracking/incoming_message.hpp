#pragma once
// What the application writes on the daemon's standard input: the requests
// "stop", "pause" and "resume" (`{"id":0,"jsonrpc":"2.0","method":...}`)
// and the "windowFocus" notification with its params.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "tracking/day_tracker.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw::daemon {

// The members the daemon looks at; "jsonrpc" and "id" are not checked.
struct IncomingMessage {
  std::string method;
  std::optional<nlohmann::json> params;
};

struct WindowFocusParams {
  std::string app_name;
  std::optional<std::string> bundle_id;
  bool is_dev_tool = false;
  bool is_idle = false;
  std::string timestamp;
};

struct StopRequest {};
struct PauseRequest {};
struct ResumeRequest {};
struct OtherMethod {
  std::string method;
};
using InputCommand = std::variant<StopRequest, PauseRequest, ResumeRequest, FocusSample, OtherMethod>;

// One input line (without its line feed). Fails when it is not one JSON
// object with a text "method", when a "windowFocus" lacks a valid params
// object, or when its timestamp is not an RFC 3339 date-time.
Result<InputCommand> read_input_line(std::string_view line);

}  // namespace fw::daemon

namespace fw {

template <>
struct JsonRecord<daemon::IncomingMessage> {
  using M = daemon::IncomingMessage;
  static constexpr std::string_view name = "IncomingMessage";
  static constexpr std::tuple fields{json_field<&M::method>("method"),
                                     json_field<&M::params>("params")};
};

template <>
struct JsonRecord<daemon::WindowFocusParams> {
  using P = daemon::WindowFocusParams;
  static constexpr std::string_view name = "WindowFocusParams";
  static constexpr std::tuple fields{
      json_field<&P::app_name>("app_name"),
      json_field<&P::bundle_id>("bundle_id"),
      json_field<&P::is_dev_tool>("is_dev_tool"),
      json_field<&P::is_idle>("is_idle"),
      json_field<&P::timestamp>("timestamp"),
  };
};

}  // namespace fw
