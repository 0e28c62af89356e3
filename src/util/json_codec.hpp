#pragma once
// Field kinds of the strict JSON records. A kind is a C++ type with a
// `JsonCodec` specialisation that says how a JSON value converts into it and
// how it is written out:
//
//   std::string                      text
//   std::optional<std::string>       optional text
//   bool / std::optional<bool>       flag / optional flag
//   std::uint32_t                    count (0 to 4294967295)
//   std::optional<std::int64_t>      optional signed 64-bit integer
//   std::optional<std::uint64_t>     optional message id
//   double / std::optional<double>   real / optional real
//   std::optional<nlohmann::json>    optional JSON value (any value but null)
//   std::vector<T>                   list of T (records, texts, ...)
//   std::optional<std::vector<T>>    optional list
//   std::unordered_map<std::string, T>  map from text to T
//   a record described by JsonRecord (json_record.hpp)
//
// Every codec has:
//   static constexpr bool optional;   absent key and null read as none
//   static constexpr JsonTextShape text_shape;
//   template <JsonSource J> static bool read(J& value, T& out, std::string& failure);
//   static void write(std::string& out, const T& value);
// `read` leaves a failure text and returns false when the value does not
// convert. With a non-const source it may take strings and values out of it.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_append.hpp"
#include "util/json_failure.hpp"

namespace fw {

struct JsonRecordShape;

// What a reader working straight from text must know about a value: whether
// it is a record (whose repeated field keys fail the read; every other
// object keeps the last occurrence of a key) and what the elements of a
// list or a map are.
struct JsonTextShape {
  enum class Form : std::uint8_t { generic, record, sequence, map };
  Form form = Form::generic;
  const JsonRecordShape* record = nullptr;  // Form::record
  const JsonTextShape* element = nullptr;   // Form::sequence, Form::map
};

struct JsonRecordShape {
  std::string_view name;
  std::span<const std::string_view> keys;          // declaration order
  std::span<const std::uint8_t> by_key;            // positions, keys ascending
  std::span<const JsonTextShape* const> fields;    // declaration order

  // The field's position, or -1 for a key the record does not know.
  int find(std::string_view key) const noexcept {
    std::size_t lo = 0;
    std::size_t hi = by_key.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      const int c = key.compare(keys[by_key[mid]]);
      if (c == 0) return by_key[mid];
      if (c < 0) hi = mid;
      else lo = mid + 1;
    }
    return -1;
  }
};

inline constexpr JsonTextShape json_generic_shape{};

template <class J>
concept JsonSource = std::same_as<J, nlohmann::json> || std::same_as<J, const nlohmann::json>;

template <class J, class T>
using JsonSourced = std::conditional_t<std::is_const_v<J>, const T, T>;

template <class T>
struct JsonCodec;

template <class T>
concept JsonKind = requires { JsonCodec<T>::optional; };

// Takes the string out of a source that may be consumed, copies it from one
// that may not.
template <JsonSource J>
void json_take_string(J& value, std::string& out) {
  if constexpr (std::is_const_v<J>) {
    out = value.template get_ref<const std::string&>();
  } else {
    out = std::move(value.template get_ref<std::string&>());
  }
}

template <>
struct JsonCodec<std::string> {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{};
  template <JsonSource J>
  static bool read(J& value, std::string& out, std::string& failure) {
    if (!value.is_string()) {
      failure = json_invalid_type(value, "a string");
      return false;
    }
    json_take_string(value, out);
    return true;
  }
  static void write(std::string& out, const std::string& value) { json_append_string(out, value); }
};

template <>
struct JsonCodec<bool> {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{};
  template <JsonSource J>
  static bool read(J& value, bool& out, std::string& failure) {
    if (!value.is_boolean()) {
      failure = json_invalid_type(value, "a boolean");
      return false;
    }
    out = value.template get<bool>();
    return true;
  }
  static void write(std::string& out, bool value) { out += value ? "true" : "false"; }
};

// The integer kinds take only numbers written without fraction and exponent:
// the JSON reader holds every other number as floating point, which they
// refuse even when it is whole.
template <class Int>
struct JsonIntegerCodec {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{};
  static constexpr std::string_view expected =
      std::is_signed_v<Int> ? "i64" : (sizeof(Int) == 8 ? "u64" : "u32");
  template <JsonSource J>
  static bool read(J& value, Int& out, std::string& failure) {
    if (value.is_number_unsigned()) {
      const auto u = value.template get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        out = static_cast<Int>(u);
        return true;
      }
    } else if (value.is_number_integer()) {
      const auto i = value.template get<std::int64_t>();
      if constexpr (std::is_signed_v<Int>) {
        out = static_cast<Int>(i);
        return true;
      } else if (i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<Int>::max()) {
        out = static_cast<Int>(i);
        return true;
      }
    } else {
      failure = json_invalid_type(value, expected);
      return false;
    }
    failure = json_invalid_value(value, expected);
    return false;
  }
  static void write(std::string& out, Int value) {
    if constexpr (std::is_signed_v<Int>) {
      json_append_integer(out, static_cast<std::int64_t>(value));
    } else {
      json_append_integer(out, static_cast<std::uint64_t>(value));
    }
  }
};

template <>
struct JsonCodec<std::uint32_t> : JsonIntegerCodec<std::uint32_t> {};
template <>
struct JsonCodec<std::int64_t> : JsonIntegerCodec<std::int64_t> {};
template <>
struct JsonCodec<std::uint64_t> : JsonIntegerCodec<std::uint64_t> {};

// Reals take any number; an integer becomes the nearest double.
template <>
struct JsonCodec<double> {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{};
  template <JsonSource J>
  static bool read(J& value, double& out, std::string& failure) {
    if (value.is_number_float()) {
      out = value.template get<double>();
    } else if (value.is_number_unsigned()) {
      out = static_cast<double>(value.template get<std::uint64_t>());
    } else if (value.is_number_integer()) {
      out = static_cast<double>(value.template get<std::int64_t>());
    } else {
      failure = json_invalid_type(value, "f64");
      return false;
    }
    return true;
  }
  static void write(std::string& out, double value) { json_append_real(out, value); }
};

// Any JSON value, held unchanged (generic objects keep one entry per key, in
// ascending byte order).
template <>
struct JsonCodec<nlohmann::json> {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{};
  template <JsonSource J>
  static bool read(J& value, nlohmann::json& out, std::string&) {
    if constexpr (std::is_const_v<J>) {
      out = value;
    } else {
      out = std::move(value);
    }
    return true;
  }
  static void write(std::string& out, const nlohmann::json& value) { json_append_value(out, value); }
};

template <JsonKind T>
struct JsonCodec<std::optional<T>> {
  static constexpr bool optional = true;
  static constexpr const JsonTextShape& text_shape = JsonCodec<T>::text_shape;
  template <JsonSource J>
  static bool read(J& value, std::optional<T>& out, std::string& failure) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    return JsonCodec<T>::read(value, out.emplace(), failure);
  }
  static void write(std::string& out, const std::optional<T>& value) {
    if (value) {
      JsonCodec<T>::write(out, *value);
    } else {
      out += "null";
    }
  }
};

template <JsonKind T>
struct JsonCodec<std::vector<T>> {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{JsonTextShape::Form::sequence, nullptr,
                                            &JsonCodec<T>::text_shape};
  template <JsonSource J>
  static bool read(J& value, std::vector<T>& out, std::string& failure) {
    if (!value.is_array()) {
      failure = json_invalid_type(value, "a sequence");
      return false;
    }
    auto& elements = value.template get_ref<JsonSourced<J, nlohmann::json::array_t>&>();
    out.clear();
    out.reserve(elements.size());
    for (auto& element : elements) {
      if (!JsonCodec<T>::read(element, out.emplace_back(), failure)) return false;
    }
    return true;
  }
  static void write(std::string& out, const std::vector<T>& value) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out += ',';
      JsonCodec<T>::write(out, value[i]);
    }
    out += ']';
  }
};

// A hash map: when a key occurs twice in the object, the later entry
// replaces the earlier one; written in the map's own iteration order.
template <JsonKind T>
struct JsonCodec<std::unordered_map<std::string, T>> {
  static constexpr bool optional = false;
  static constexpr JsonTextShape text_shape{JsonTextShape::Form::map, nullptr,
                                            &JsonCodec<T>::text_shape};
  template <JsonSource J>
  static bool read(J& value, std::unordered_map<std::string, T>& out, std::string& failure) {
    if (!value.is_object()) {
      failure = json_invalid_type(value, "a map");
      return false;
    }
    auto& members = value.template get_ref<JsonSourced<J, nlohmann::json::object_t>&>();
    out.clear();
    out.reserve(members.size());
    for (auto& [key, member] : members) {
      if (!JsonCodec<T>::read(member, out[key], failure)) return false;
    }
    return true;
  }
  static void write(std::string& out, const std::unordered_map<std::string, T>& value) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value) {
      if (!first) out += ',';
      first = false;
      json_append_string(out, key);
      out += ':';
      JsonCodec<T>::write(out, member);
    }
    out += '}';
  }
};

}  // namespace fw
