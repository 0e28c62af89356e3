#include "tracking/incoming_message.hpp"

#include "tracking/rfc3339.hpp"
#include "util/json_text_reader.hpp"

namespace fw::daemon {

Result<InputCommand> read_input_line(std::string_view line) {
  auto message = json_from_text<IncomingMessage>(line);
  if (!message) return std::move(message).take_error();
  const std::string& method = message->method;
  if (method == "stop") return InputCommand{StopRequest{}};
  if (method == "pause") return InputCommand{PauseRequest{}};
  if (method == "resume") return InputCommand{ResumeRequest{}};
  if (method != "windowFocus") return InputCommand{OtherMethod{method}};

  if (!message->params) return fail("windowFocus without params");
  auto params = json_from_owned_value<WindowFocusParams>(std::move(*message->params));
  if (!params) return std::move(params).take_error();
  auto at = parse_rfc3339_ms(params->timestamp);
  if (!at) return fail("windowFocus with an invalid timestamp");
  return InputCommand{FocusSample{*at, std::move(params->app_name), std::move(params->bundle_id),
                                  params->is_dev_tool, params->is_idle}};
}

}  // namespace fw::daemon
