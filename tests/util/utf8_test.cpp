/*
 * Checks UTF-8 validation, lossy conversion that replaces ill-formed input with the replacement
 * character's bytes, and trimming of white space, including multi-byte white space, at both ends.
 */
#include <gtest/gtest.h>

#include "util/utf8.hpp"

namespace fw {
namespace {

// Valid input comes back unchanged. The counts show that the overlong and surrogate rows get one
// replacement per byte, while the truncated row gets a single one.
TEST(Utf8, ValidityAndLossyReplacement) {
  struct Row {
    std::string in;
    bool valid;
    std::string lossy;
  } rows[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                     // truncated: one maximal subpart
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(is_valid_utf8(row.in), row.valid);
    EXPECT_EQ(utf8_lossy(row.in), row.lossy);
  }
}

// Inner spaces stay, an all-space input becomes empty, and a trailing multi-byte letter is not
// mistaken for white space.
TEST(Utf8, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space(" \t\r\n x y \r\n"), "x y");
  EXPECT_EQ(trim_white_space("\xC2\xA0nbsp\xE3\x80\x80"), "nbsp");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace fw
