// What the window tracker's desktop entries cost per snapshot: the lookup
// of one snapshot (the entries of the window's application id and WM_CLASS)
// while nothing changed, which stat every folder and entry file and read
// none; and a full scan, which a changed entry costs once.
//
// The folders stand for a desktop with many applications installed: the
// given number of entries, an eighth of them in vendor subfolders.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/desktop_entry_index.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

class EntryFolder {
 public:
  explicit EntryFolder(int entries) {
    path_ = fs::temp_directory_path() / ("ferrowatch-bench-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(entries));
    for (int i = 0; i < entries; ++i) {
      fs::path dir = path_ / "applications";
      if (i % 8 == 0) dir /= "vendor" + std::to_string(i % 3);
      fs::create_directories(dir);
      std::ofstream(dir / ("org.example.App" + std::to_string(i) + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=Application " << i << "\nName[de]=Anwendung " << i
          << "\nExec=app" << i << " %U\nIcon=app" << i << "\nStartupWMClass=App" << i
          << "\nCategories=Utility;\n";
    }
  }
  ~EntryFolder() { fs::remove_all(path_); }
  fs::path applications() const { return path_ / "applications"; }

 private:
  fs::path path_;
};

void BM_SnapshotLookups(benchmark::State& state) {
  EntryFolder folder(static_cast<int>(state.range(0)));
  DesktopEntryIndex index({folder.applications()});
  const std::optional<std::string> app_id = "org.example.App7";
  const std::optional<std::string> wm_class = "Missing";
  const std::optional<std::string> wm_instance = "missing";
  index.find_by_id("warm-up");
  for (auto _ : state) benchmark::DoNotOptimize(index.find_for_window(app_id, wm_class, wm_instance));
}
BENCHMARK(BM_SnapshotLookups)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_FullScan(benchmark::State& state) {
  EntryFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DesktopEntryIndex index({folder.applications()});
    benchmark::DoNotOptimize(index.find_by_id("org.example.App7"));
  }
}
BENCHMARK(BM_FullScan)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fw
