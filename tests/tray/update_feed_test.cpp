/*
 * Checks version parsing, precedence ordering and the feed verdict, then the two message texts.
 * Prerelease versions rank below their release, numeric fields compare as numbers, and build
 * metadata is ignored. The feed is judged against a running version of 1.4.21, the one the
 * messages report.
 */
#include <gtest/gtest.h>

#include "app/update_feed.hpp"

namespace fw {
namespace {

TEST(UpdateFeed, OrdersVersionsByPrecedence) {
  // Each is below the next.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                           "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.4.9", "1.4.21", "1.4.100", "1.5.0",
                           "2.0.0"};
  // Checks each adjacent pair in both directions across a list that covers identifier count,
  // alphanumeric against numeric parts, and numeric fields growing past one digit.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = parse_semantic_version(ordered[i]).value();
    auto b = parse_semantic_version(ordered[i + 1]).value();
    EXPECT_LT(compare_versions(a, b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_versions(b, a), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata after "+" is left out of precedence, so these compare equal.
  EXPECT_EQ(compare_versions(parse_semantic_version("1.4.21+build.7").value(),
                             parse_semantic_version("1.4.21").value()),
            0);
}

// Only a strictly higher version counts as newer; an equal version, its own prerelease and lower
// versions do not. A two-part version, a non-string version and anything but a JSON object each
// give their own error, and the version text is returned even when it is not newer.
TEST(UpdateFeed, JudgesTheFeedAgainstTheRunningVersion) {
  struct Row {
    const char* feed;
    bool ok;
    bool newer;
    const char* text;  // the version, or the error
  };
  const Row rows[] = {
      {R"({"version":"1.5.0","url":"https://example.test/get"})", true, true, "1.5.0"},
      {R"({"version":"1.4.22"})", true, true, "1.4.22"},
      {R"({"version":"1.4.21"})", true, false, "1.4.21"},
      {R"({"version":"1.4.21-rc.1"})", true, false, "1.4.21-rc.1"},
      {R"({"version":"1.4.3"})", true, false, "1.4.3"},  // not a string comparison
      {R"({"version":"1.5"})", false, false,
       R"(The update feed is not readable: the version "1.5" is not a semantic version)"},
      {R"({"version":15})", false, false, "The update feed is not readable: no version"},
      {R"(["1.5.0"])", false, false, "The update feed is not readable: not a JSON object"},
      {"<rss/>", false, false, "The update feed is not readable: not a JSON object"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.feed);
    auto offer = judge_update_feed(r.feed);
    ASSERT_EQ(offer.ok(), r.ok);
    // Failed rows compare only the error text, since there is no offer to inspect.
    if (!r.ok) {
      EXPECT_EQ(offer.error(), r.text);
      continue;
    }
    EXPECT_EQ(offer->newer, r.newer);
    EXPECT_EQ(offer->version, r.text);
  }
}

// The detail names the download link only when the offer carries one.
TEST(UpdateFeed, Messages) {
  auto newer = update_message({true, "1.5.0", "https://example.test/get"});
  EXPECT_EQ(newer.headline, "Ferrowatch 1.5.0 is available");
  EXPECT_EQ(newer.detail, "You have version 1.4.21. It is available from https://example.test/get");
  EXPECT_EQ(update_message({true, "1.5.0", std::nullopt}).detail, "You have version 1.4.21.");
  auto current = update_message({false, "1.4.21", std::nullopt});
  EXPECT_EQ(current.headline, "Ferrowatch is up to date");
  EXPECT_EQ(current.detail, "Version 1.4.21 is the newest version.");
}

}  // namespace
}  // namespace fw
