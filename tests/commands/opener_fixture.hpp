#pragma once
// A stand-in for xdg-open: a script that writes what it was given (its
// arguments and where its standard streams lead) to "opened" beside itself
// and exits with a chosen status.

#include <string>

#include "support/temp_dir.hpp"

namespace fw::test {

class OpenerFixture {
 public:
  explicit OpenerFixture(int exit_status = 0) {
    program_ = dir_.write("bin/opener",
                          "#!/bin/sh\n"
                          "here=$(dirname \"$0\")\n"
                          "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); "
                          "s2=$(readlink /proc/$$/fd/2)\n"
                          "{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done\n"
                          "  echo \"streams=$s0 $s1 $s2\"; } >> \"$here/opened\"\n"
                          "echo noise; echo noise >&2\n"
                          "exit " +
                              std::to_string(exit_status) + "\n",
                          true)
                   .string();
  }
  const std::string& program() const { return program_; }
  // Everything the runs so far recorded; empty when it never ran.
  std::string opened() const { return dir_.read("bin/opened"); }

 private:
  test_support::TempDir dir_;
  std::string program_;
};

}  // namespace fw::test
