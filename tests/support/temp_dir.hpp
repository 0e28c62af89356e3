#pragma once

#include <filesystem>
#include <string>

namespace fw::test_support {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

  // Writes `text` to `relative` (folders created); `executable` sets mode 0755.
  std::filesystem::path write(const std::string& relative, const std::string& text,
                              bool executable = false) const;
  std::string read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace fw::test_support
