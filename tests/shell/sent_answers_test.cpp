#include "shell/sent_answers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw {
namespace {

// One call of a page in turn: the call, the tag the page says it holds, the
// answer, and the reply text that must cross to the page.
struct Step {
  std::string key;
  HeldTag held;
  std::string answer;
  std::string reply;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(SentAnswersTest, AnAnswerCrossesAgainOnlyWhenThePageDoesNotHoldIt) {
  const std::string day(300 * 1024, 'x');
  const std::vector<Case> cases = {
      {"the first answer is sent whole, an equal one as its tag",
       {{"get_status\n{}", std::nullopt, R"({"running":true})", R"(1:{"running":true})"},
        {"get_status\n{}", 1, R"({"running":true})", "=1"},
        {"get_status\n{}", 1, R"({"running":true})", "=1"}}},
      {"a changed answer is sent whole under a new tag",
       {{"get_status\n{}", std::nullopt, "1", "1:1"},
        {"get_status\n{}", 1, "2", "2:2"},
        {"get_status\n{}", 2, "2", "=2"},
        // Back to an earlier text: the page holds 2, so the text crosses again.
        {"get_status\n{}", 2, "1", "3:1"}}},
      {"a page that holds nothing (a new document) gets the whole text again",
       {{"k", std::nullopt, day, "1:" + day}, {"k", std::nullopt, day, "1:" + day}, {"k", 1, day, "=1"}}},
      {"a tag the page names that is not the last one sent gets the whole text",
       {{"k", std::nullopt, "a", "1:a"}, {"k", 1, "b", "2:b"}, {"k", 1, "b", "2:b"}, {"k", 2, "b", "=2"}}},
      {"each call has tags of its own, unique across calls",
       {{"get_status\n{}", std::nullopt, "s", "1:s"},
        {"get_today_stats\n{}", std::nullopt, "s", "2:s"},
        {"get_today_stats\n{}", 1, "s", "2:s"},
        {"get_status\n{}", 1, "s", "=1"},
        {"get_status\n{\"a\":1}", 1, "s", "3:s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentAnswers sent;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      EXPECT_EQ(sent.reply_text(s.key, s.held, s.answer), s.reply);
    }
  }
}

TEST(SentAnswersTest, ANewDocumentNeverGetsATagOfTheOldOne) {
  SentAnswers sent;
  EXPECT_EQ(sent.reply_text("k", std::nullopt, "a"), "1:a");
  sent.forget_texts();
  // The old page's tag means nothing now: the text crosses whole, newly tagged.
  EXPECT_EQ(sent.reply_text("k", 1, "a"), "2:a");
  EXPECT_EQ(sent.reply_text("k", 2, "a"), "=2");
}

}  // namespace
}  // namespace fw
