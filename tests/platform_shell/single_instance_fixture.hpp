#pragma once
// The single-instance suites' fixture: a GTK session for the main loop the
// instance serves on, and a private temporary folder for its lock and socket.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "gtk_test_session.hpp"
#include "support/temp_dir.hpp"

namespace fw::test {

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(start_gtk_session(error)) << error;
    ::chmod(dir_.path().c_str(), 0700);
  }
  test_support::TempDir dir_;
};

}  // namespace fw::test
