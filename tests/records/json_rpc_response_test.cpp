/*
 * Tests json_rpc_response_from_str, which reads one line of text into an envelope of jsonrpc,
 * result, error and id, or gives a failure text. A table drives describe, which flattens each
 * outcome to a single string so that every case states either the exact fields read or the exact
 * failure. Cases marked "syntax" only require some failure that is neither a duplicate field nor
 * trailing characters. Further tests check that strings are unescaped, that nesting stops at 128
 * levels counting the envelope, and that random and malformed bytes give either a record whose
 * values can be dumped or a non-empty failure, never an exception.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "record_fixtures.hpp"
#include "sidecar/json_rpc_response.hpp"

namespace fw {
namespace {

using nlohmann::json;
using test::outcome;

// The envelope read back as a short description, so that a table can say
// what each line gives: "jsonrpc|result|error|id" with "-" for none, or
// the failure text.
std::string describe(std::string_view line) {
  // r is a Result, false on failure; on success it is dereferenced for the envelope's members.
  auto r = json_rpc_response_from_str(line);
  // The prefix keeps failures apart from record descriptions. A record description always holds
  // three "|" separators, even when jsonrpc is the empty string.
  if (!r) return "fail: " + r.error();
  // Compact dump of a present value, "-" for an absent one. Because a JSON null result reads as
  // absent, "-" covers both null and missing.
  auto part = [](const std::optional<json>& v) { return v ? v->dump() : std::string("-"); };
  // The id is written in decimal, so the largest u64, 18446744073709551615, comes back digit for
  // digit.
  return r->jsonrpc + "|" + part(r->result) + "|" + part(r->error) + "|" +
         (r->id ? std::to_string(*r->id) : std::string("-"));
}

TEST(JsonRpcResponse, ReadsOneLine) {
  // One row: the input line and either the expected description or the marker "syntax".
  struct Case {
    const char* line;
    const char* expected;
  };
  // Rows are grouped by the rule they show: id kinds, the required jsonrpc string, duplicate
  // envelope keys, last-wins inside generic values, ignored members, white space, the four-element
  // array form, and other top-level kinds.
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","result":{"method":"started"}})", R"(2.0|{"method":"started"}|-|-)"},
      {R"({"jsonrpc":"2.0","result":{"method":"started"},"id":null})", R"(2.0|{"method":"started"}|-|-)"},
      {R"({"jsonrpc":"2.0","id":7,"result":{"method":"started"}})", R"(2.0|{"method":"started"}|-|7)"},
      {R"({"jsonrpc":"2.0","id":18446744073709551615})", "2.0|-|-|18446744073709551615"},
      {R"({"jsonrpc":"2.0","id":-1})", "fail: invalid value: integer `-1`, expected u64"},
      {R"({"jsonrpc":"2.0","id":1.5})", "fail: invalid type: floating point `1.5`, expected u64"},
      {R"({"jsonrpc":"2.0","id":0.0})", "fail: invalid type: floating point `0.0`, expected u64"},
      {R"({"jsonrpc":"2.0","id":"7"})", R"(fail: invalid type: string "7", expected u64)"},
      {R"({"result":{"method":"started"}})", "fail: missing field `jsonrpc`"},
      {R"({"jsonrpc":null})", "fail: invalid type: null, expected a string"},
      {R"({"jsonrpc":1})", "fail: invalid type: integer `1`, expected a string"},
      {R"({"jsonrpc":"anything"})", "anything|-|-|-"},
      {R"({"jsonrpc":""})", "|-|-|-"},
      {R"({"jsonrpc":"2.0","result":null})", "2.0|-|-|-"},
      {R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"x"}})",
       R"(2.0|-|{"code":-32600,"message":"x"}|-)"},
      // A field key twice fails the line, even when the first value was null.
      {R"({"jsonrpc":"2.0","result":{"method":"a"},"result":{"method":"b"}})", "fail: duplicate field `result`"},
      {R"({"jsonrpc":"2.0","id":null,"id":null})", "fail: duplicate field `id`"},
      {R"({"jsonrpc":"2.0","jsonrpc":"2.0"})", "fail: duplicate field `jsonrpc`"},
      {R"({"jsonrpc":"2.0","error":null,"error":1})", "fail: duplicate field `error`"},
      // Inside the generic values a repeated key keeps its last value.
      {R"({"jsonrpc":"2.0","result":{"method":"a","method":"statusUpdate","b":1}})",
       R"(2.0|{"b":1,"method":"statusUpdate"}|-|-)"},
      {R"({"jsonrpc":"2.0","result":{"x":{"k":1,"k":{"z":2,"y":3}}}})", R"(2.0|{"x":{"k":{"y":3,"z":2}}}|-|-)"},
      // Other keys: checked for syntax, dropped, repeated freely.
      {R"({"jsonrpc":"2.0","method":"started","method":"x","params":{"a":[1,{"b":null}]}})", "2.0|-|-|-"},
      {R"({"jsonrpc":"2.0","Result":{"method":"started"}})", "2.0|-|-|-"},
      {R"({"jsonrpc":"2.0","extra":[1,}})", "syntax"},
      {R"({"jsonrpc":"2.0","extra":tru})", "syntax"},
      // White space around the value only.
      {" \t\r\n{\"jsonrpc\":\"2.0\"} \r\n\t", "2.0|-|-|-"},
      {R"({"jsonrpc":"2.0"}x)", "fail: trailing characters"},
      {R"({"jsonrpc":"2.0"}{})", "fail: trailing characters"},
      {R"({"jsonrpc":"2.0"},)", "fail: trailing characters"},
      {"{\"jsonrpc\":\"2.0\"}\xff", "fail: trailing characters"},
      {"\xef\xbb\xbf{\"jsonrpc\":\"2.0\"}", "syntax"},  // a byte order mark is not white space
      {"\f{\"jsonrpc\":\"2.0\"}", "syntax"},
      // The array form: exactly four elements.
      {R"(["2.0",{"method":"started"},null,null])", R"(2.0|{"method":"started"}|-|-)"},
      {R"(["2.0",null,{"b":1,"a":2},3])", R"(2.0|-|{"a":2,"b":1}|3)"},
      {R"(["2.0",null,null])", "fail: invalid length 3, expected struct JsonRpcResponse with 4 elements"},
      {R"(["2.0",null,null,null,null])", "fail: invalid length 5, expected fewer elements in array"},
      {R"([])", "fail: invalid length 0, expected struct JsonRpcResponse with 4 elements"},
      {R"(["2.0",null,null,-2])", "fail: invalid value: integer `-2`, expected u64"},
      // Anything else fails.
      {R"("jsonrpc")", R"(fail: invalid type: string "jsonrpc", expected struct JsonRpcResponse)"},
      {"7", "fail: invalid type: integer `7`, expected struct JsonRpcResponse"},
      {"null", "fail: invalid type: null, expected struct JsonRpcResponse"},
      {"", "syntax"},
      {"   ", "syntax"},
      {R"({"jsonrpc":"2.0")", "syntax"},
      {R"({"jsonrpc":'2.0'})", "syntax"},
      {R"({"jsonrpc":"2.0",})", "syntax"},
      {R"({jsonrpc:"2.0"})", "syntax"},
      {R"({"jsonrpc":"2.0" /* note */})", "syntax"},
      {"{\"jsonrpc\":\"2.0\",\"result\":\"a\x01\"}", "syntax"},  // raw control character
      {"{\"jsonrpc\":\"2.0\",\"result\":\"\xc3\x28\"}", "syntax"},  // invalid UTF-8
      {"{\"jsonrpc\":\"2.0\",\"result\":\"\\ud800\"}", "syntax"},  // lone surrogate escape
      {R"({"jsonrpc":"2.0","result":1e999})", "syntax"},
  };
  // Each row is read on its own, so one wrong row does not hide the others.
  for (const Case& c : cases) {
    // Attaches the input line to any failure reported below.
    SCOPED_TRACE(c.line);
    const std::string got = describe(c.line);
    // "syntax" is a marker, not a literal result, because the exact parser text for a malformed
    // document is not pinned down.
    if (std::string_view(c.expected) == "syntax") {
      // rfind with position 0 returns 0 only when got starts with "fail: ", so this checks for a
      // prefix.
      EXPECT_EQ(got.rfind("fail: ", 0), 0u) << got;
      // Syntax failures must not be reported as one of the two kinds of failure that other rows
      // name exactly.
      EXPECT_EQ(got.find("duplicate"), std::string::npos) << got;
      EXPECT_EQ(got.find("trailing"), std::string::npos) << got;
    } else {
      // All other rows compare the whole description.
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(JsonRpcResponse, StringsAreHeldUnescaped) {
  auto r = json_rpc_response_from_str(
      R"({"jsonrpc":" 2.0\t","result":{"message":"Not \"authenticated\" \u00e9\ud83d\ude00"}})");
  // Stops the test before dereferencing a failed result.
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->jsonrpc, " 2.0\t");
  // operator[] on the held generic result value reaches the decoded message string.
  EXPECT_EQ((*r->result)["message"], "Not \"authenticated\" \xC3\xA9\xF0\x9F\x98\x80");
}

// The envelope object counts as level one, and levels - 1 arrays are nested inside result. For
// example, nested(3) gives {"jsonrpc":"2.0","result":[[]]}. levels is at least 1 at every call
// here.
std::string nested(std::size_t levels) {
  // The envelope is the first level.
  std::string line = R"({"jsonrpc":"2.0","result":)";
  line.append(levels - 1, '[');
  line.append(levels - 1, ']');
  return line + "}";
}

// 128 levels in all are accepted; one more gives the recursion failure.
TEST(JsonRpcResponse, NestingIsLimited) {
  EXPECT_EQ(outcome(json_rpc_response_from_str(nested(128))), "ok");
  EXPECT_EQ(outcome(json_rpc_response_from_str(nested(129))), "recursion limit exceeded");
  // Also inside a member that is dropped.
  std::string dropped = R"({"jsonrpc":"2.0","params":)" + std::string(200, '[') + std::string(200, ']') + "}";
  // The limit also holds while a member that is not kept is skipped: 200 nested arrays under
  // "params" fail the same way.
  EXPECT_EQ(outcome(json_rpc_response_from_str(dropped)), "recursion limit exceeded");
}

// Every input gives a record or a failure text: no crash, no exception, and
// a record holds only what can be written out again.
void expect_handled(const std::string& input) {
  // Any exception is caught so that it is reported as a test failure rather than ending the run.
  try {
    auto r = json_rpc_response_from_str(input);
    // dump forces each held value to be written out. nlohmann's dump throws on strings that are
    // not valid UTF-8, so reaching the end shows the record holds only writable text.
    if (r) {
      if (r->result) (void)r->result->dump();
      if (r->error) (void)r->error->dump();
    } else {
      // A failure must always carry a description.
      EXPECT_FALSE(r.error().empty());
    }
  } catch (...) {
    // Only the size is reported, since inputs may be binary or 100000 bytes long.
    ADD_FAILURE() << "exception escaped for input of " << input.size() << " bytes";
  }
}

TEST(JsonRpcResponse, ArbitraryBytesGiveARecordOrAFailure) {
  // A valid line that uses objects, arrays, escapes, a negative exponent, the largest u64, a null
  // id and an error object, so that mutations land in many kinds of token.
  const std::string seed =
      R"({"jsonrpc":"2.0","result":{"method":"statusUpdate","running":true,"total_hours":6.5,)"
      R"("day_activity":[{"tool":"claude-code","tick_count":12,"status":"active"}],)"
      R"("label":"caf\u00e9 \"x\"","nested":[[{"a":null}],-1e-3,18446744073709551615]},)"
      R"("id":null,"error":{"k":[]}})";
  std::vector<std::string> inputs;
  // Every prefix, from the empty string to the whole seed (n runs up to and including
  // seed.size()), covers truncation at each byte.
  for (std::size_t n = 0; n <= seed.size(); ++n) inputs.push_back(seed.substr(0, n));

  // The fixed seed makes the generated inputs the same on every run.
  std::mt19937 rng(20250314);
  // Any of the 256 byte values, as a char.
  auto byte = [&] { return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng)); };
  // A uniform index into s. For an empty s the range is [0, 0]. s here never gets empty, because
  // at most four edits are made to the long seed.
  auto at = [&](const std::string& s) {
    return std::uniform_int_distribution<std::size_t>(0, s.empty() ? 0 : s.size() - 1)(rng);
  };
  // 3000 mutants of the seed, each with one to four edits.
  for (int i = 0; i < 3000; ++i) {
    std::string s = seed;
    const int edits = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int e = 0; e < edits; ++e) {
      // The four edits are: overwrite a byte, insert a random byte, delete a byte, or insert a
      // structural JSON character.
      switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0: s[at(s)] = byte(); break;
        case 1: s.insert(at(s), 1, byte()); break;
        case 2: if (!s.empty()) s.erase(at(s), 1); break;
        // at on an eight-space string yields 0 to 7, choosing one of the eight characters { } [ ]
        // " , : and backslash.
        default: s.insert(at(s), std::string(1, "{}[]\",:\\"[at(std::string(8, ' '))])); break;
      }
    }
    inputs.push_back(std::move(s));
  }
  // 1000 strings of 0 to 48 random bytes, most of them not JSON at all.
  for (int i = 0; i < 1000; ++i) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, 48)(rng), ' ');
    for (char& c : s) c = byte();
    inputs.push_back(std::move(s));
  }
  // Each listed byte sequence is placed in three positions: inside the jsonrpc string, as a key
  // inside result, and bare between envelope members.
  for (const char* bad_utf8 : {"\xc3\x28", "\xa0\xa1", "\xe2\x28\xa1", "\xf0\x28\x8c\xbc", "\xc0\xaf",
                               "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80", "\xfe\xff"}) {
    inputs.push_back(R"({"jsonrpc":")" + std::string(bad_utf8) + R"("})");
    inputs.push_back(R"({"jsonrpc":"2.0","result":{")" + std::string(bad_utf8) + R"(":1}})");
    inputs.push_back(R"({"jsonrpc":"2.0",)" + std::string(bad_utf8) + "}");
  }
  // 100000 unclosed brackets at top level must fail on depth or syntax without crashing.
  inputs.push_back(std::string(100000, '['));
  // 100000 closed levels inside result run far past the 128-level limit.
  inputs.push_back(R"({"jsonrpc":"2.0","result":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
  // 50000 nested, unclosed objects under result.
  std::string objects = R"({"jsonrpc":"2.0","result":)";
  for (int i = 0; i < 50000; ++i) objects += R"({"a":)";
  inputs.push_back(objects);
  // The explicit length 19 keeps the NUL byte between the closing brace of the 17-character object
  // and the final "}". Building the string from a char pointer alone would stop at that NUL.
  inputs.push_back(std::string("{\"jsonrpc\":\"2.0\"\0}", 19));

  for (const std::string& input : inputs) expect_handled(input);
}

}  // namespace
}  // namespace fw
