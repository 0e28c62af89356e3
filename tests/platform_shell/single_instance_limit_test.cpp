#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "gtk_test_session.hpp"
#include "platform/linux/single_instance.hpp"
#include "single_instance_fixture.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;

using test::SingleInstanceTest;

TEST_F(SingleInstanceTest, ALaterLaunchTurnedAwayForWantOfDescriptorsNamesTheInstancesLimit) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  std::vector<std::string> reopened;
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); });
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  // Room beyond the descriptors in use: the later launch's socket takes the
  // first, the connection the instance accepts the second. With 2 that is
  // the least room a connection is accepted with, with 8 the most that
  // still leaves the instance fewer than its spare descriptors.
  for (const int room : {2, gtk::PrimaryInstance::spare_descriptors}) {
    SCOPED_TRACE(room);
    const rlim_t limit = static_cast<rlim_t>(lowest_free + room);
    rlimit low = saved;
    low.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    auto later = std::async(std::launch::async, [&]() -> std::string {
      Result<gtk::InstanceClaim> claim = gtk::claim_single_instance(dir_.path(), "limited");
      if (!claim.ok()) return claim.error();
      return claim.value().primary ? "became the instance" : "answered";
    });
    const bool ended = test::pump_until([&] { return later.wait_for(0s) == std::future_status::ready; }, 60s);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(ended);
    EXPECT_EQ(later.get(), "The running instance does not answer within 5 s: its descriptor limit of " +
                               std::to_string(limit) + " leaves no room for a connection");
    EXPECT_TRUE(reopened.empty());
  }
}

}  // namespace
}  // namespace fw
