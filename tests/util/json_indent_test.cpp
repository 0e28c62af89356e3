/*
 * Checks that json_indent reformats compact JSON with two-space indents, keeping empty containers
 * on one line and leaving string contents untouched, and that its output equals nlohmann's dump(2)
 * of the same value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "util/json_indent.hpp"

namespace fw {
namespace {

TEST(JsonIndent, LaysOutEveryLevelAndLeavesStringsAlone) {
  struct Case {
    const char* compact;
    const char* indented;
  };
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "[]"},
      {"5", "5"},
      {R"({"a":1})", "{\n  \"a\": 1\n}"},
      {R"({"a":{},"b":[],"c":[1,{"d":null}]})",
       "{\n  \"a\": {},\n  \"b\": [],\n  \"c\": [\n    1,\n    {\n      \"d\": null\n    }\n  ]\n}"},
      // Brackets, commas, colons and escaped quotes inside strings are text.
      {R"({"k,{:":"v\"},[]:\\","e":"\\"})", "{\n  \"k,{:\": \"v\\\"},[]:\\\\\",\n  \"e\": \"\\\\\"\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    EXPECT_EQ(json_indent(c.compact), c.indented);
  }
}

// The value mixes nested empty containers, escaped quotes, a control character, an exponent and
// non-ASCII text. Both sides start from one dump, so number and escape text are identical going
// in.
TEST(JsonIndent, MatchesTheGenericWritersIndentedForm) {
  const auto value = nlohmann::json::parse(
      R"({"x":[[],[{}],{"y":"a\"b\\c\u0001"}],"z":{"q":-1.5e300,"r":true,"s":"é"}})");
  EXPECT_EQ(json_indent(value.dump()), value.dump(2));
}

}  // namespace
}  // namespace fw
