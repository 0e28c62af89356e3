#pragma once
// The screen as the X server shows it (under a compositor: what the user
// sees), taken with ImageMagick's `import -window root`, and what the tests
// judge in its pixels.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::test {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c);

// WCAG relative luminance (0 black .. 1 white) and the contrast ratio of two
// colours (1 .. 21).
double relative_luminance(Rgb c);
double contrast_ratio(Rgb a, Rgb b);
// Lightness as the eye sees it: Rec. 709 luma of the sRGB values (0 .. 1).
double luma(Rgb c);
// How much darker `c` is than `reference`, as a fraction of the reference's
// luma (0.2: 20 % darker; negative when lighter).
double darkening(Rgb c, Rgb reference);

class Screenshot {
 public:
  // Takes the root window into `png`; none when import fails.
  static std::optional<Screenshot> take(const std::filesystem::path& png);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::filesystem::path& path() const { return path_; }
  // The pixel at (x, y); black outside the screen.
  Rgb at(int x, int y) const;

 private:
  std::filesystem::path path_;
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

// Where the suites keep their screenshots: screenshots/ in the build folder.
std::filesystem::path screenshot_dir();

}  // namespace fw::test
