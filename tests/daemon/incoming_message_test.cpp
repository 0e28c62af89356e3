// The application's lines, as the daemon reads them.

#include <gtest/gtest.h>

#include "app/window_tracker_loop.hpp"
#include "sidecar/protocol.hpp"
#include "tracking/incoming_message.hpp"

namespace fw::daemon {
namespace {

// Each request is read back with its last character dropped. The variant's index then names the
// command: 0 for stop, 1 for pause, 2 for resume.
TEST(IncomingMessage, ReadsWhatTheApplicationWrites) {
  for (const char* method : {"stop", "pause", "resume"}) {
    SCOPED_TRACE(method);
    std::string line = request_line(method);
    line.pop_back();
    auto command = read_input_line(line);
    ASSERT_TRUE(command.ok());
    EXPECT_EQ(command->index(), std::string_view(method) == "stop"    ? 0u
                                : std::string_view(method) == "pause" ? 1u
                                                                      : 2u);
  }
  // A window-focus notification read back keeps the time point's milliseconds as at_ms. The
  // non-ASCII application name survives unchanged, the missing bundle identifier stays empty, and
  // both flags come back set.
  const ActiveWindow window{"Zed ✓", std::nullopt, true, true, true};
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1746086950250));
  auto command = read_input_line(notification_line("windowFocus", window_focus_params(window, at)));
  ASSERT_TRUE(command.ok()) << command.error();
  const auto& sample = std::get<FocusSample>(*command);
  EXPECT_EQ(sample.at_ms, 1746086950250);
  EXPECT_EQ(sample.app_name, "Zed ✓");
  EXPECT_FALSE(sample.bundle_id);
  EXPECT_TRUE(sample.is_dev_tool);
  EXPECT_TRUE(sample.is_idle);
}

// Refused lines include empty and non-JSON text, a non-object, a missing or non-string method, a
// repeated method key, and windowFocus with no params or incomplete ones. A timestamp that is a
// number or unreadable text is refused, and so is text after the object.
TEST(IncomingMessage, RefusesWhatItCannotRead) {
  const std::string params =
      R"("params":{"app_name":"Code","bundle_id":null,"is_dev_tool":false,"is_idle":false,)";
  for (const std::string& line : std::vector<std::string>{
           "", "stop", "[]", R"({"jsonrpc":"2.0"})", R"({"method":7})",
           R"({"method":"stop","method":"pause"})",
           R"({"method":"windowFocus"})",
           R"({"method":"windowFocus",)" + params + R"("timestamp":"now"}})",
           R"({"method":"windowFocus",)" + params + R"("timestamp":5}})",
           R"({"method":"windowFocus","params":{"app_name":"Code"}})",
           R"({"method":"pause"} x)"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(read_input_line(line).ok());
  }
  // An unknown method is not an error: it comes back as OtherMethod, carrying its name.
  auto other = read_input_line(R"({"id":0,"jsonrpc":"2.0","method":"ping"})");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(std::get<OtherMethod>(*other).method, "ping");
}

}  // namespace
}  // namespace fw::daemon
