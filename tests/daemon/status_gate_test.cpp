// Which reports the daemon writes: a report that repeats the last one sent
// in everything but its generation time stays in, until the refresh is due.

#include <gtest/gtest.h>

#include "tracking/status_gate.hpp"

namespace fw::daemon {
namespace {

using std::chrono::seconds;

// Builds a report with one session holding one block. Only the generation time and the tick count
// vary by argument, so two default reports from different moments differ only in
// sessions_generated_at.
StatusUpdate report(const std::string& generated_at, std::uint32_t ticks = 3) {
  StatusUpdate update;
  update.total_ticks = ticks;
  update.sessions_generated_at = generated_at;
  SessionWithBlocks session;
  session.id = "desktop-1";
  session.started_at = "2025-05-01T08:00:00+00:00";
  WorkBlockSummary block;
  block.id = "desktop-1-1";
  block.effective_started_at = session.started_at;
  block.effective_ended_at = "2025-05-01T08:01:00+00:00";
  session.work_blocks.push_back(block);
  update.sessions_with_blocks.push_back(session);
  return update;
}

// admit says whether an update goes out at the given time. It goes when its content, generation
// time aside, differs from the last one sent, when 60 s have passed since the last send, or right
// after forget.
TEST(StatusGateTest, OnlyAChangeTheRefreshOrAForgottenReportGoesOut) {
  const StatusGate::Clock::time_point t0{seconds(1000)};
  StatusGate gate(seconds(60));

  struct Step {
    const char* what;
    std::function<void(StatusUpdate&)> change;
    int at_s;
    bool forget_first;
    bool sent;
  };
  // Step times are seconds after t0. The send at 25 s restarts the 60 s refresh, so 84 s is held
  // back and 85 s goes. Going back to earlier figures counts as a change, because only the last
  // sent report is compared. forget at 90 s lets an unchanged report through, and the one at 95 s
  // is held again.
  const std::vector<Step> steps = {
      {"the first report", {}, 0, false, true},
      {"the same figures 5 s later", {}, 5, false, false},
      {"a count moved", [](StatusUpdate& u) { u.total_ticks = 4; }, 10, false, true},
      {"the same again", [](StatusUpdate& u) { u.total_ticks = 4; }, 15, false, false},
      {"a block's end moved",
       [](StatusUpdate& u) {
         u.total_ticks = 4;
         u.sessions_with_blocks[0].work_blocks[0].effective_ended_at = "2025-05-01T08:02:00+00:00";
       },
       20, false, true},
      {"back to the earlier figures", {}, 25, false, true},
      {"unchanged, 59 s after the last sent", {}, 84, false, false},
      {"unchanged, 60 s after the last sent", {}, 85, false, true},
      {"unchanged, just after an error notice", {}, 90, true, true},
      {"unchanged after that", {}, 95, false, false},
      {"paused", [](StatusUpdate& u) { u.paused = true; }, 100, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each step builds a fresh report with its own generation time, so only the change function
    // decides whether the content matches the last one sent.
    StatusUpdate update = report("generated at " + std::to_string(step.at_s));
    if (step.change) step.change(update);
    if (step.forget_first) gate.forget();
    EXPECT_EQ(gate.admit(update, t0 + seconds(step.at_s)), step.sent);
  }
}

}  // namespace
}  // namespace fw::daemon
