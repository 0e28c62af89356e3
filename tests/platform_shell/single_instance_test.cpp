#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "gtk_test_session.hpp"
#include "platform/linux/single_instance.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::start_gtk_session(error)) << error;
    ::chmod(dir_.path().c_str(), 0700);
  }
  test_support::TempDir dir_;
};

TEST_F(SingleInstanceTest, LaterLaunchesAskTheFirstToReopenAndCarryTheStartupId) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().primary);
  std::vector<std::string> reopened;
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); });

  for (const std::string id : {"launcher-42_TIME123", ""}) {
    // The later launch: "" when it told the first one, else what went wrong.
    auto later = std::async(std::launch::async, [&]() -> std::string {
      Result<gtk::InstanceClaim> claim = gtk::claim_single_instance(dir_.path(), id);
      if (!claim.ok()) return claim.error();
      return claim.value().primary ? "became the instance" : "";
    });
    ASSERT_TRUE(test::pump_until([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), "");
  }
  EXPECT_EQ(reopened, (std::vector<std::string>{"launcher-42_TIME123", ""}));

  // Once the first instance has gone, the next launch is the instance, even
  // though a socket file of the old one was left behind.
  first.value().primary.reset();
  dir_.write("instance.sock", "");
  Result<gtk::InstanceClaim> next = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_TRUE(next.value().primary);
}

TEST_F(SingleInstanceTest, TheFolderMustBePrivateToTheUser) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);

  Result<fs::path> made = gtk::instance_folder();
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made.value(), dir_.path() / "ferrowatch");
  struct stat st {};
  ASSERT_EQ(::stat(made.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::chmod(made.value().c_str(), 0755);
  Result<fs::path> shared = gtk::instance_folder();
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.error(), "Not a private folder of this user: " + made.value().string());

  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace fw
