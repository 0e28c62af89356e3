#pragma once
// Failure texts of the strict JSON readers. They follow one set of forms so
// that every record, whatever reads it, fails the same way:
//   missing field `{}`                      a required field absent
//   duplicate field `{}`                    a field key twice in one object
//   invalid type: {found}, expected {what}  wrong JSON kind (also a float
//                                           for an integer kind)
//   invalid value: {found}, expected {what} a number out of range
//   invalid length {n}, expected struct {} with {} elements
//   invalid length {n}, expected fewer elements in array

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fw {

// How a failure text names a JSON value: "null", "boolean `true`",
// "integer `5`", "floating point `5.0`", "string \"abc\"", "sequence", "map".
std::string json_unexpected(const nlohmann::json& value);

std::string json_invalid_type(const nlohmann::json& found, std::string_view expected);
std::string json_invalid_value(const nlohmann::json& found, std::string_view expected);
std::string json_missing_field(std::string_view key);
std::string json_duplicate_field(std::string_view key);
// An array form with fewer elements than the record has fields; `record` is
// the record's name without "struct ".
std::string json_invalid_length_short(std::size_t found, std::string_view record,
                                      std::size_t fields);
std::string json_invalid_length_long(std::size_t found);

}  // namespace fw
