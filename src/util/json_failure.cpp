/*
 * Builds the failure texts of the strict JSON readers, each as a new string. json_unexpected names
 * the offending value and is the shared core of the invalid-type and invalid-value texts; the
 * field and length texts take only a key or counts.
 */
#include "util/json_failure.hpp"

#include "util/json_append.hpp"

namespace fw {

// Containers, null and booleans return fixed words at once; the numbers leave the switch with an
// open backtick that is closed below.
std::string json_unexpected(const nlohmann::json& value) {
  std::string text;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      text = "integer `";
      json_append_integer(text, value.get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      text = "integer `";
      json_append_integer(text, value.get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      text = "floating point `";
      json_append_real(text, value.get<double>());
      break;
    case nlohmann::json::value_t::string:
      text = "string ";
      json_append_string(text, value.get_ref<const std::string&>());
      // Returns here, so unlike the numbers no closing backtick is added.
      return text;
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      return "byte array";
  }
  // Closes the number cases: an unsigned 5 becomes "integer `5`", the same text as a signed 5.
  text += '`';
  return text;
}

std::string json_invalid_type(const nlohmann::json& found, std::string_view expected) {
  std::string text = "invalid type: ";
  text += json_unexpected(found);
  text += ", expected ";
  text += expected;
  return text;
}

// Same layout as json_invalid_type; only the leading words differ.
std::string json_invalid_value(const nlohmann::json& found, std::string_view expected) {
  std::string text = "invalid value: ";
  text += json_unexpected(found);
  text += ", expected ";
  text += expected;
  return text;
}

std::string json_missing_field(std::string_view key) {
  std::string text = "missing field `";
  text += key;
  text += '`';
  return text;
}

std::string json_duplicate_field(std::string_view key) {
  std::string text = "duplicate field `";
  text += key;
  text += '`';
  return text;
}

// found 2, record "Run" and fields 3 give "invalid length 2, expected struct Run with 3 elements".
std::string json_invalid_length_short(std::size_t found, std::string_view record,
                                      std::size_t fields) {
  std::string text = "invalid length ";
  text += std::to_string(found);
  text += ", expected struct ";
  text += record;
  text += " with ";
  text += std::to_string(fields);
  text += " elements";
  return text;
}

std::string json_invalid_length_long(std::size_t found) {
  // Only the count found appears: 4 gives "invalid length 4, expected fewer elements in array".
  return "invalid length " + std::to_string(found) + ", expected fewer elements in array";
}

}  // namespace fw
