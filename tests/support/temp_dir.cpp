/*
 * Creates a uniquely named folder with mkdtemp, keeps its canonical path, and writes or reads
 * files relative to it; destruction removes the whole tree and ignores errors.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fw::test_support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable string.
  std::string pattern = (fs::temp_directory_path() / "ferrowatch-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // canonical resolves any links in the temporary folder's path, so path() names the real
  // location.
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& text, bool executable) const {
  const fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (executable) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  return p;
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::stringstream s;
  // A missing file streams nothing, and the result is an empty string.
  s << in.rdbuf();
  return s.str();
}

}  // namespace fw::test_support
