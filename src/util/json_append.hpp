#pragma once
// Compact JSON output appended to a text in memory. The status commands
// build their answers this way; appending cannot fail.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fw {

// A JSON string: quotation mark, reverse solidus and control characters
// escaped, every other byte (non-ASCII included) written as it is.
void json_append_string(std::string& out, std::string_view text);

void json_append_integer(std::string& out, std::int64_t value);
void json_append_integer(std::string& out, std::uint64_t value);

// The shortest decimal form that reads back to the same value, written the
// way the generic JSON writer writes floats ("12.0", "0.25", "1e+16");
// null for a value that is not finite.
void json_append_real(std::string& out, double value);

// A generic value in compact form, object keys in the order the object
// holds them (ascending byte order).
void json_append_value(std::string& out, const nlohmann::json& value);

}  // namespace fw
