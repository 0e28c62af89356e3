#pragma once
// Records read straight from text: the daemon's line envelope, and files and
// replies whose records must reject a repeated key.
//
// One pass of the JSON parser builds the generic value and, guided by the
// record's shape, watches every object that stands for a record: a field key
// that occurs twice there fails with "duplicate field `{}`", even when its
// first value was null. Members the record does not know are checked for
// syntax and dropped. Objects that are generic values (inside an optional
// JSON value, a map's keys) keep the last occurrence of a repeated key. The
// record is then read from the value by the record's own reader, taking
// texts and values out of it instead of copying them.
//
// JSON white space may surround the value; anything else after it fails
// ("trailing characters"), as does any syntax error and a value nested more
// than `json_max_depth` levels deep.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/json_codec.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

// Deeper values are refused: generic values are copied, written and
// compared recursively, so an unbounded depth would let one line exhaust the
// stack later.
inline constexpr std::size_t json_max_depth = 128;

// Parses `text` into `out`, checking record objects as `shape` says. On
// failure returns false with the reason in `failure`; never throws.
bool json_parse_text(std::string_view text, const JsonTextShape& shape, nlohmann::json& out,
                     std::string& failure);

template <JsonKind T>
Result<T> json_from_text(std::string_view text) {
  nlohmann::json value;
  std::string failure;
  if (!json_parse_text(text, JsonCodec<T>::text_shape, value, failure)) {
    return fail(std::move(failure));
  }
  return json_from_owned_value<T>(std::move(value));
}

}  // namespace fw
