/*
 * Checks the json_append helpers that append JSON text to an existing string. Strings must come
 * out byte for byte as nlohmann::json::dump gives them. Doubles use the shortest text that reads
 * back to the same value, with non-finite values written as null. Generic values are written
 * compactly with sorted keys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/json_append.hpp"

namespace fw {
namespace {

std::string string_text(std::string_view s) {
  std::string out;
  json_append_string(out, s);
  return out;
}

std::string real_text(double v) {
  std::string out;
  json_append_real(out, v);
  return out;
}

TEST(JsonAppend, StringsEscapeOnlyWhatJsonRequires) {
  struct Case {
    std::string input;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\path", R"("C:\\path")"},
      {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"\x7f/<", "\"\x7f/<\""},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(string_text(c.input), c.expected);
    // The same bytes as the generic writer gives for a string.
    EXPECT_EQ(string_text(c.input), nlohmann::json(c.input).dump());
  }
}

TEST(JsonAppend, RealsInShortestForm) {
  struct Case {
    double value;
    const char* expected;
  };
  // Whole values keep a ".0" so they read back as floating point. 1e14 stays in decimal, while
  // 1e15 switches to exponent form.
  const std::vector<Case> cases = {
      {12, "12.0"},         {0, "0.0"},          {-0.0, "-0.0"},
      {0.1, "0.1"},         {1.75, "1.75"},      {-2.5, "-2.5"},
      {1e7, "10000000.0"},  {1e14, "100000000000000.0"}, {1e15, "1e+15"},
      {1e16, "1e+16"},      {0.0001, "0.0001"},  {1e-5, "1e-05"},
      {123456.789, "123456.789"},
      {1.2345678901234568e20, "1.2345678901234568e+20"},
      {5e-324, "5e-324"},   {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(real_text(c.value), c.expected);
  }
}

TEST(JsonAppend, RealsReadBackToTheSameValue) {
  // The fixed seed makes the 20000 random bit patterns the same on every run. NaN and infinity
  // patterns are skipped because they would be written as null.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    const std::string text = real_text(v);
    SCOPED_TRACE(text);
    const auto back = nlohmann::json::parse(text);
    // This checks that the text still parses as floating point, not as an integer, so the ".0" or
    // the exponent is present.
    ASSERT_TRUE(back.is_number_float());
    ASSERT_EQ(back.get<double>(), v);
  }
}

TEST(JsonAppend, GenericValuesCompactWithSortedKeys) {
  std::string out = "x";
  json_append_value(out, nlohmann::json::parse(R"({ "b" : [1, 2.0, "\u00e9"], "a" : {"d":null,"c":true} })"));
  EXPECT_EQ(out, "x{\"a\":{\"c\":true,\"d\":null},\"b\":[1,2.0,\"\xC3\xA9\"]}");
  out.clear();
  // The invalid byte 0xFF is written as U+FFFD.
  json_append_value(out, nlohmann::json(std::string("bad \xff byte")));
  EXPECT_EQ(out, "\"bad \xEF\xBF\xBD byte\"");
}

}  // namespace
}  // namespace fw
