/*
 * Captures the root window into a PNG with ImageMagick's import, loads it with gdk-pixbuf and
 * copies it into a row-major vector of Rgb, which at() indexes. The free functions judge pixel
 * colours: WCAG luminance and contrast on linearised sRGB, and a luma on the raw encoded values
 * that darkening is measured in.
 */
#include "platform_support/screenshot.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <ostream>

#include "platform/linux/gobject_util.hpp"
#include "support/child_servers.hpp"

namespace fw::test {
namespace {

double linear(int channel) {
  const double c = channel / 255.0;
  // sRGB decoding to linear light: a linear segment for very dark values and a power curve above.
  // 0 maps to 0 and 255 to 1.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

double relative_luminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrast_ratio(Rgb a, Rgb b) {
  double la = relative_luminance(a);
  double lb = relative_luminance(b);
  if (la < lb) std::swap(la, lb);
  // The lighter colour is always the numerator, e.g. white against black gives (1 + 0.05) / (0 +
  // 0.05) = 21.
  return (la + 0.05) / (lb + 0.05);
}

// Unlike relative_luminance, this weights the encoded 0..255 values without linearising them.
// White gives 1.0.
double luma(Rgb c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0; }

double darkening(Rgb c, Rgb reference) {
  const double ref = luma(reference);
  // A black reference gives 0 instead of a division by zero. Example: luma 0.4 against a reference
  // of 0.5 gives 1 - 0.8 = 0.2.
  return ref <= 0 ? 0 : 1.0 - luma(c) / ref;
}

std::optional<Screenshot> Screenshot::take(const std::filesystem::path& png) {
  std::filesystem::create_directories(png.parent_path());
  if (run_program({"import", "-window", "root", png.string()}) != 0) return std::nullopt;
  gtk::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(png.c_str(), nullptr));
  if (!pixbuf) return std::nullopt;
  Screenshot shot;
  shot.path_ = png;
  shot.width_ = gdk_pixbuf_get_width(pixbuf.get());
  shot.height_ = gdk_pixbuf_get_height(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf.get());
  shot.pixels_.reserve(static_cast<std::size_t>(shot.width_) * static_cast<std::size_t>(shot.height_));
  for (int y = 0; y < shot.height_; ++y) {
    for (int x = 0; x < shot.width_; ++x) {
      // Rows are addressed by rowstride, which can exceed width × channels because of padding.
      // Only the first three bytes of a pixel are read, so any alpha channel is ignored.
      const guchar* p = data + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
      shot.pixels_.push_back(Rgb{p[0], p[1], p[2]});
    }
  }
  return shot;
}

Rgb Screenshot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
  // Row-major index, matching the order in which take() pushed the pixels.
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

// screenshots/ sits beside the binary folder, in its parent.
std::filesystem::path screenshot_dir() { return std::filesystem::path(FERROWATCH_BIN_DIR).parent_path() / "screenshots"; }

}  // namespace fw::test
