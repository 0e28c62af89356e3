#pragma once
// Reading a command's arguments out of its call. A command takes each of its
// arguments from one key of the argument object; keys it does not take are
// ignored. A missing or ill-typed argument rejects the call before the body
// runs, with "invalid args `{key}` for command `{command}`: {reason}".

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_call.hpp"
#include "util/result.hpp"

namespace fw {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

// The value under `key`, or the rejection: the key is absent (also when the
// arguments are no object) or the call carried raw bytes.
Result<nlohmann::json> argument_value(const CommandArguments& arguments, std::string_view command,
                                      std::string_view key);

// The value under `key` as any JSON string (the empty one included; nothing
// is trimmed), or the rejection with the reader's message.
Result<std::string> string_argument(const CommandArguments& arguments, std::string_view command,
                                    std::string_view key);

}  // namespace fw
