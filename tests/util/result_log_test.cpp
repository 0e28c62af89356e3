/*
 * Checks that log_line feeds an installed sink, empty lines included, until an empty sink removes
 * it, and that Result holds either a value or an error message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/log.hpp"
#include "util/result.hpp"

namespace fw {
namespace {

TEST(Log, SinkReceivesLinesAndCanBeRemoved) {
  std::vector<std::string> lines;
  set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
  log_line("[ferrowatch] Setup complete");
  log_line("");
  // After removal the line goes elsewhere, so the vector keeps exactly two entries.
  set_log_sink({});
  log_line("to standard error");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[ferrowatch] Setup complete");
  EXPECT_EQ(lines[1], "");
}

TEST(Result, CarriesValueOrError) {
  Result<int> good = 7;
  Result<int> bad = fail("Sidecar stdin not available");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "Sidecar stdin not available");
  Result<void> done = success();
  EXPECT_TRUE(done.ok());
}

}  // namespace
}  // namespace fw
