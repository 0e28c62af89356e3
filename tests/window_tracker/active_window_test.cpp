#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_tracker/active_window.hpp"

namespace fw {
namespace {

TEST(DevToolTest, SubstringMatchOverTheFixedList) {
  struct Row {
    std::string bundle_id;
    bool dev_tool;
  };
  const std::vector<Row> rows = {
      {"com.apple.Terminal", true},
      {"com.apple.terminal", false},  // case-sensitive
      {"com.microsoft.VSCodeInsiders", true},
      {"com.jetbrains.intellij.ce", true},
      {"com.todesktop.230313mzl4w4u92", true},
      {"xcom.todesktop", true},           // anywhere inside
      {"com.apple.dt", false},            // shorter than "com.apple.dt.Xcode"
      {"com.apple.dt.Xcode", true},
      {"dev.warp.Warp-Stable", true},
      {"dev.warp.Warp", false},
      {"com.sublimetext.3", false},
      {"com.jetbrains.rustrover-EAP", true},
      {"org.gnome.Terminal", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bundle_id);
    EXPECT_EQ(is_dev_tool_bundle(row.bundle_id), row.dev_tool);
  }
}

TEST(SerializeActiveWindowTest, CompactObjectInDeclarationOrder) {
  struct Row {
    ActiveWindow window;
    std::string json;
  };
  const std::vector<Row> rows = {
      {{"Terminal", "com.apple.Terminal", true, true, false},
       R"({"app_name":"Terminal","bundle_id":"com.apple.Terminal","is_ide":true,"is_dev_tool":true,"is_idle":false})"},
      {{"Unknown", std::nullopt, false, false, true},
       R"({"app_name":"Unknown","bundle_id":null,"is_ide":false,"is_dev_tool":false,"is_idle":true})"},
      // Escapes for quote, backslash and control characters; non-ASCII as is.
      {{"a\"b\\c\n\x01\x7f", "caf\xC3\xA9 \xEF\xBF\xBD", false, false, false},
       "{\"app_name\":\"a\\\"b\\\\c\\n\\u0001\x7f\",\"bundle_id\":\"caf\xC3\xA9 \xEF\xBF\xBD\","
       "\"is_ide\":false,\"is_dev_tool\":false,\"is_idle\":false}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(serialize_active_window(row.window), row.json);
  }
}

TEST(SerializeActiveWindowTest, AppendsToTheBuffer) {
  std::string out = "payload=";
  serialize_active_window({"Zed", "dev.zed.Zed", true, true, false}, out);
  EXPECT_EQ(out,
            R"(payload={"app_name":"Zed","bundle_id":"dev.zed.Zed","is_ide":true,"is_dev_tool":true,"is_idle":false})");
}

}  // namespace
}  // namespace fw
