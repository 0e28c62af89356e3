#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/page_origin.hpp"

namespace fw {
namespace {

TEST(PageOriginTest, PageAddressesLieInTheOrigin) {
  EXPECT_EQ(page_address("index.html#/detail"), "ferrowatch://localhost/index.html#/detail");
  EXPECT_EQ(page_address("index.html"), "ferrowatch://localhost/index.html");
}

TEST(PageOriginTest, OnlyTheAppsOwnOriginIsAccepted) {
  struct Row {
    const char* uri;
    bool ours;
  };
  const std::vector<Row> rows = {
      {"ferrowatch://localhost/index.html#/settings", true},
      {"ferrowatch://localhost/", true},
      {"ferrowatch://localhost", false},  // WebKit always writes the path
      {"ferrowatch://localhost.evil.example/index.html", false},
      {"ferrowatch://localhost:8080/index.html", false},
      {"ferrowatch://user@localhost/index.html", false},
      {"ferrowatch://evil/index.html", false},
      {"http://localhost/index.html", false},
      {"https://ferrowatch.localhost/", false},
      {"about:blank", false},
      {"data:text/html,ferrowatch://localhost/", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uri);
    EXPECT_EQ(is_app_origin_uri(row.uri), row.ours);
  }
}

}  // namespace
}  // namespace fw
