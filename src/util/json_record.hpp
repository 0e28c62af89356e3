#pragma once
// Strict JSON records. A record is described once, by specialising
// `JsonRecord`: its name (for failure texts) and its fields with their keys
// in declaration order. The field kinds follow from the members' types
// (json_codec.hpp). One reader and one writer work from that description:
//
//   struct Run { std::string tool; std::uint32_t tick_count = 0; };
//   template <> struct JsonRecord<Run> {
//     static constexpr std::string_view name = "Run";
//     static constexpr std::tuple fields{json_field<&Run::tool>("tool"),
//                                        json_field<&Run::tick_count>("tick_count")};
//   };
//
// Reading (from a parsed value, json_from_value; straight from text,
// json_from_text in json_text_reader.hpp):
// - an object reads by key: exact, case-sensitive matches; keys the record
//   does not know are skipped; a conversion failure ends the read; then the
//   first required field not seen, in declaration order, fails with
//   "missing field `{}`"; optional fields not seen are none;
// - an array reads by position and must hold exactly one element per field;
// - any other value fails with "invalid type: {}, expected struct {name}".
// Writing: one object with every field in declaration order, none as null.
// A field may name its own writer step, `void(std::string& out, bool
// first_member, const T& value)`, which writes the whole member: separator,
// key and value.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "util/json_codec.hpp"
#include "util/result.hpp"

namespace fw {

template <class R>
struct JsonRecord;

template <class P>
struct JsonMemberOf;
template <class C, class M>
struct JsonMemberOf<M C::*> {
  using record_type = C;
  using member_type = M;
};

template <auto Member, auto Writer = nullptr>
struct JsonField {
  using member_type = typename JsonMemberOf<decltype(Member)>::member_type;
  static constexpr auto member = Member;
  static constexpr bool has_writer = !std::is_null_pointer_v<decltype(Writer)>;
  static constexpr auto writer = Writer;
  std::string_view key;
};

template <auto Member, auto Writer = nullptr>
constexpr JsonField<Member, Writer> json_field(std::string_view key) {
  return JsonField<Member, Writer>{key};
}

template <class R>
concept JsonDescribedRecord = requires {
  JsonRecord<R>::name;
  JsonRecord<R>::fields;
};

namespace json_detail {

// Keys are written without escaping, so they must not need any.
constexpr bool plain_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace json_detail

template <JsonDescribedRecord R>
struct JsonCodec<R> {
  using Fields = std::remove_cvref_t<decltype(JsonRecord<R>::fields)>;
  static constexpr std::size_t size = std::tuple_size_v<Fields>;
  static_assert(size > 0 && size <= 64, "a record has 1 to 64 fields");
  template <std::size_t I>
  using FieldAt = std::tuple_element_t<I, Fields>;
  template <std::size_t I>
  using MemberAt = typename FieldAt<I>::member_type;

  static constexpr bool optional = false;

  static constexpr std::array<std::string_view, size> keys =
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::string_view, size>{std::get<I>(JsonRecord<R>::fields).key...};
      }(std::make_index_sequence<size>{});

  static constexpr std::array<std::uint8_t, size> by_key = [] {
    std::array<std::uint8_t, size> order{};
    for (std::size_t i = 0; i < size; ++i) order[i] = static_cast<std::uint8_t>(i);
    std::sort(order.begin(), order.end(), [](auto a, auto b) { return keys[a] < keys[b]; });
    return order;
  }();

  static_assert(
      [] {
        for (std::size_t i = 0; i < size; ++i) {
          if (!json_detail::plain_key(keys[i])) return false;
          if (i > 0 && keys[by_key[i - 1]] == keys[by_key[i]]) return false;
        }
        return true;
      }(),
      "field keys must be distinct, non-empty and need no escaping");

  static constexpr std::uint64_t required = []<std::size_t... I>(std::index_sequence<I...>) {
    return ((JsonCodec<MemberAt<I>>::optional ? std::uint64_t{0} : std::uint64_t{1} << I) | ...);
  }(std::make_index_sequence<size>{});

  static constexpr std::array<const JsonTextShape*, size> field_shapes =
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<const JsonTextShape*, size>{&JsonCodec<MemberAt<I>>::text_shape...};
      }(std::make_index_sequence<size>{});

  static constexpr JsonRecordShape record_shape{JsonRecord<R>::name, keys, by_key, field_shapes};
  static constexpr JsonTextShape text_shape{JsonTextShape::Form::record, &record_shape, nullptr};

  template <JsonSource J>
  static bool read(J& value, R& out, std::string& failure) {
    if (value.is_object()) {
      return read_object(value.template get_ref<JsonSourced<J, nlohmann::json::object_t>&>(), out,
                         failure);
    }
    if (value.is_array()) {
      return read_array(value.template get_ref<JsonSourced<J, nlohmann::json::array_t>&>(), out,
                        failure);
    }
    failure = json_invalid_type(value, std::string("struct ").append(JsonRecord<R>::name));
    return false;
  }

  static void write(std::string& out, const R& value) {
    out += '{';
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_member<I>(out, value), ...);
    }(std::make_index_sequence<size>{});
    out += '}';
  }

 private:
  template <JsonSource J>
  using FieldReader = bool (*)(J&, R&, std::string&);

  template <JsonSource J, std::size_t I>
  static bool read_field(J& value, R& out, std::string& failure) {
    return JsonCodec<MemberAt<I>>::read(value, out.*FieldAt<I>::member, failure);
  }

  template <JsonSource J>
  static constexpr std::array<FieldReader<J>, size> readers =
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<FieldReader<J>, size>{&read_field<J, I>...};
      }(std::make_index_sequence<size>{});

  // The object's keys are unique and ascending, like `by_key`: one merged
  // walk over both finds every field.
  template <class Object>
  static bool read_object(Object& members, R& out, std::string& failure) {
    using J = std::conditional_t<std::is_const_v<Object>, const nlohmann::json, nlohmann::json>;
    std::uint64_t seen = 0;
    std::size_t next = 0;
    for (auto& [key, member] : members) {
      int order = 1;
      while (next < size && (order = std::string_view(key).compare(keys[by_key[next]])) > 0) ++next;
      if (next == size) break;
      if (order < 0) continue;  // not a field: skipped
      const std::size_t field = by_key[next++];
      if (!readers<J>[field](member, out, failure)) return false;
      seen |= std::uint64_t{1} << field;
    }
    if (const std::uint64_t missing = required & ~seen; missing != 0) {
      failure = json_missing_field(keys[static_cast<std::size_t>(std::countr_zero(missing))]);
      return false;
    }
    return true;
  }

  template <class Array>
  static bool read_array(Array& elements, R& out, std::string& failure) {
    using J = std::conditional_t<std::is_const_v<Array>, const nlohmann::json, nlohmann::json>;
    for (std::size_t field = 0; field < size; ++field) {
      if (field >= elements.size()) {
        failure = json_invalid_length_short(elements.size(), JsonRecord<R>::name, size);
        return false;
      }
      if (!readers<J>[field](elements[field], out, failure)) return false;
    }
    if (elements.size() > size) {
      failure = json_invalid_length_long(elements.size());
      return false;
    }
    return true;
  }

  // `"key":` with a leading comma; the first member skips the comma.
  template <std::size_t I>
  static constexpr auto member_prefix = [] {
    constexpr std::string_view key = std::get<I>(JsonRecord<R>::fields).key;
    std::array<char, key.size() + 4> prefix{};
    prefix[0] = ',';
    prefix[1] = '"';
    std::copy(key.begin(), key.end(), prefix.begin() + 2);
    prefix[key.size() + 2] = '"';
    prefix[key.size() + 3] = ':';
    return prefix;
  }();

  template <std::size_t I>
  static void write_member(std::string& out, const R& value) {
    const auto& member = value.*FieldAt<I>::member;
    if constexpr (FieldAt<I>::has_writer) {
      FieldAt<I>::writer(out, I == 0, member);
    } else {
      constexpr std::size_t skip = I == 0 ? 1 : 0;
      out.append(member_prefix<I>.data() + skip, member_prefix<I>.size() - skip);
      JsonCodec<MemberAt<I>>::write(out, member);
    }
  }
};

namespace detail {

// One reader for both entry points below: given a const value it copies,
// given a value the caller gives up (non-const) the codecs move out of it.
// The value is read where the result keeps it and returned as that one
// object: moving it into a result after the read would copy every optional
// the read left empty, payload bytes that were never set included (GCC 14
// warns -Wmaybe-uninitialized about that copy).
template <JsonKind T, class Json>
Result<T> read_json_kind(Json& value) {
  Result<T> result{T{}};
  try {
    std::string failure;
    if (!JsonCodec<T>::read(value, *result, failure)) result = fail(std::move(failure));
  } catch (const std::exception& e) {
    result = fail(e.what());
  }
  return result;
}

}  // namespace detail

// Reads a value of any field kind (a record, a list of records, ...) from a
// parsed JSON value, which stays unchanged. A repeated key cannot reach this
// reader: parsing already kept the last occurrence.
template <JsonKind T>
Result<T> json_from_value(const nlohmann::json& value) {
  return detail::read_json_kind<T>(value);
}

// The same, for a value the caller gives up: texts and generic values are
// moved out of it instead of copied.
template <JsonKind T>
Result<T> json_from_owned_value(nlohmann::json&& value) {
  return detail::read_json_kind<T>(value);
}

// Appends `value` as compact JSON.
template <JsonKind T>
void write_json(std::string& out, const T& value) {
  JsonCodec<T>::write(out, value);
}

}  // namespace fw
