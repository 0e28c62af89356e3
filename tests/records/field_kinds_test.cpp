// The field kinds against the numbers and values that trip up readers:
// whole floats for integer kinds, negatives, the edges of each range.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/json_record.hpp"

namespace {

// Each one-field record isolates one field kind. Count is required, so an empty object fails. The
// optional kinds read an absent member as empty and write it back as null.
struct Count { std::uint32_t v = 0; };
struct Integer { std::optional<std::int64_t> v; };
struct MessageId { std::optional<std::uint64_t> v; };
struct Real { double v = 0; };
struct OptionalReal { std::optional<double> v; };
struct Text { std::string v; };
struct Flag { bool v = false; };
struct OptionalFlag { std::optional<bool> v; };
// Value holds any JSON value, which is written back in compact form.
struct Value { std::optional<nlohmann::json> v; };

}  // namespace

namespace fw {
// Specializes fw::JsonRecord for R, so it must expand inside namespace fw. The record is named by
// the stringized type, and it has a single field "v" bound to the member R::v.
#define ONE_FIELD_RECORD(R)                                                \
  template <>                                                              \
  struct JsonRecord<R> {                                                   \
    static constexpr std::string_view name = #R;                           \
    static constexpr std::tuple fields{json_field<&R::v>("v")};            \
  };
ONE_FIELD_RECORD(Count)
ONE_FIELD_RECORD(Integer)
ONE_FIELD_RECORD(MessageId)
ONE_FIELD_RECORD(Real)
ONE_FIELD_RECORD(OptionalReal)
ONE_FIELD_RECORD(Text)
ONE_FIELD_RECORD(Flag)
ONE_FIELD_RECORD(OptionalFlag)
ONE_FIELD_RECORD(Value)
#undef ONE_FIELD_RECORD

namespace {

// Reads `text` (the record's object) as R and writes it back, or gives the
// failure text.
template <class R>
std::string round_trip(const std::string& text) {
  // Every input in the table is valid JSON text. A failed read returns its error text, and a good
  // one is written again, so each expected value shows the normalized output.
  auto r = json_from_value<R>(nlohmann::json::parse(text));
  if (!r) return r.error();
  std::string out;
  write_json(out, *r);
  return out;
}

struct KindCase {
  const char* kind;
  std::function<std::string(const std::string&)> read;
  const char* input;
  const char* expected;  // the record written back, or the failure text
};

// Each instantiation of round_trip becomes a function pointer, stored in the std::function member
// of KindCase.
const auto count = round_trip<Count>;
const auto integer = round_trip<Integer>;
const auto message_id = round_trip<MessageId>;
const auto real = round_trip<Real>;
const auto optional_real = round_trip<OptionalReal>;
const auto text = round_trip<Text>;
const auto flag = round_trip<Flag>;
const auto optional_flag = round_trip<OptionalFlag>;
const auto value = round_trip<Value>;

// A few cases worth knowing: 1e3 reads as the floating point 1000.0, so count rejects it even
// though it is a whole number. 18446744073709551616 exceeds u64 and is held as floating point. Any
// integer written back as real gains ".0". For optional value, {"b":1,"a":…} is written back with
// its keys sorted.
const std::vector<KindCase> kind_cases = {
    {"count", count, R"({"v":0})", R"({"v":0})"},
    {"count", count, R"({"v":4294967295})", R"({"v":4294967295})"},
    {"count", count, R"({"v":4294967296})", "invalid value: integer `4294967296`, expected u32"},
    {"count", count, R"({"v":-1})", "invalid value: integer `-1`, expected u32"},
    {"count", count, R"({"v":12.0})", "invalid type: floating point `12.0`, expected u32"},
    {"count", count, R"({"v":1e3})", "invalid type: floating point `1000.0`, expected u32"},
    {"count", count, R"({"v":1E0})", "invalid type: floating point `1.0`, expected u32"},
    {"count", count, R"({"v":"12"})", R"(invalid type: string "12", expected u32)"},
    {"count", count, R"({"v":null})", "invalid type: null, expected u32"},
    {"count", count, R"({"v":true})", "invalid type: boolean `true`, expected u32"},
    {"count", count, R"({})", "missing field `v`"},

    {"optional integer", integer, R"({"v":-5})", R"({"v":-5})"},
    {"optional integer", integer, R"({"v":-9223372036854775808})", R"({"v":-9223372036854775808})"},
    {"optional integer", integer, R"({"v":9223372036854775807})", R"({"v":9223372036854775807})"},
    {"optional integer", integer, R"({"v":9223372036854775808})",
     "invalid value: integer `9223372036854775808`, expected i64"},
    // Beyond 64 bits the JSON reader holds the number as floating point.
    {"optional integer", integer, R"({"v":-9223372036854775809})",
     "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
    {"optional integer", integer, R"({"v":1500.0})", "invalid type: floating point `1500.0`, expected i64"},
    {"optional integer", integer, R"({"v":null})", R"({"v":null})"},
    {"optional integer", integer, R"({})", R"({"v":null})"},
    {"optional integer", integer, R"({"v":[1]})", "invalid type: sequence, expected i64"},

    {"message id", message_id, R"({"v":18446744073709551615})", R"({"v":18446744073709551615})"},
    {"message id", message_id, R"({"v":18446744073709551616})",
     "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
    {"message id", message_id, R"({"v":-1})", "invalid value: integer `-1`, expected u64"},
    {"message id", message_id, R"({"v":1.5})", "invalid type: floating point `1.5`, expected u64"},
    {"message id", message_id, R"({"v":"7"})", R"(invalid type: string "7", expected u64)"},

    {"real", real, R"({"v":12})", R"({"v":12.0})"},
    {"real", real, R"({"v":-3})", R"({"v":-3.0})"},
    {"real", real, R"({"v":1e3})", R"({"v":1000.0})"},
    {"real", real, R"({"v":0.1})", R"({"v":0.1})"},
    {"real", real, R"({"v":18446744073709551615})", R"({"v":1.8446744073709552e+19})"},
    {"real", real, R"({"v":"1"})", R"(invalid type: string "1", expected f64)"},
    {"real", real, R"({"v":null})", "invalid type: null, expected f64"},
    {"real", real, R"({})", "missing field `v`"},
    {"optional real", optional_real, R"({"v":null})", R"({"v":null})"},
    {"optional real", optional_real, R"({"v":2})", R"({"v":2.0})"},
    {"optional real", optional_real, R"({"v":{}})", "invalid type: map, expected f64"},

    {"text", text, R"({"v":""})", R"({"v":""})"},
    {"text", text, R"({"v":"  padded  "})", R"({"v":"  padded  "})"},
    {"text", text, R"({"v":"a\u00e9\n"})", "{\"v\":\"a\xC3\xA9\\n\"}"},
    {"text", text, R"({"v":null})", "invalid type: null, expected a string"},
    {"text", text, R"({"v":5})", "invalid type: integer `5`, expected a string"},
    {"flag", flag, R"({"v":false})", R"({"v":false})"},
    {"flag", flag, R"({"v":1})", "invalid type: integer `1`, expected a boolean"},
    {"flag", flag, R"({"v":"true"})", R"(invalid type: string "true", expected a boolean)"},
    {"flag", flag, R"({"v":null})", "invalid type: null, expected a boolean"},
    {"optional flag", optional_flag, R"({"v":null})", R"({"v":null})"},
    {"optional flag", optional_flag, R"({"v":true})", R"({"v":true})"},
    {"optional flag", optional_flag, R"({"v":0})", "invalid type: integer `0`, expected a boolean"},

    {"optional value", value, R"({"v":null})", R"({"v":null})"},
    {"optional value", value, R"({"v":{"b":1,"a":[true,null,"x"]}})", R"({"v":{"a":[true,null,"x"],"b":1}})"},
    {"optional value", value, R"({"v":"text"})", R"({"v":"text"})"},
    {"optional value", value, R"({"v":2.50})", R"({"v":2.5})"},
    {"optional value", value, R"({"v":[3,1]})", R"({"v":[3,1]})"},
};

// The trace names the kind and the input, so a failing row can be found among the many "count"
// rows.
TEST(FieldKinds, ReadAndWriteBack) {
  for (const KindCase& c : kind_cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.input);
    EXPECT_EQ(c.read(c.input), c.expected);
  }
}

}  // namespace
}  // namespace fw
