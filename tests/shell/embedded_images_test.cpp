#include "shell/embedded_images.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "shell/app_context.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path ICONS_DIR = FERROWATCH_ICONS_DIR;
constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t big_endian(std::span<const unsigned char> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         std::uint32_t{bytes[at + 3]};
}

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<std::string> chunks;
};

// Walks the chunks; an empty chunk list means the file is not a whole PNG.
PngHeader read_png(std::span<const unsigned char> png) {
  PngHeader header;
  if (png.size() < 8 || !std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), png.begin())) {
    return header;
  }
  std::size_t at = 8;
  std::vector<std::string> chunks;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = big_endian(png, at);
    chunks.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (chunks.size() == 1 && chunks[0] == "IHDR" && length == 13) {
      header.width = big_endian(png, at + 8);
      header.height = big_endian(png, at + 12);
      header.bit_depth = png[at + 16];
      header.colour_type = png[at + 17];
    }
    at += 12 + length;
  }
  if (at == png.size()) header.chunks = std::move(chunks);
  return header;
}

TEST(EmbeddedImagesTest, DockIconIsA256PixelRgbaPng) {
  const PngHeader png = read_png(DOCK_ICON_PNG);
  ASSERT_FALSE(png.chunks.empty()) << "not a whole PNG";
  EXPECT_EQ(png.chunks.front(), "IHDR");
  EXPECT_EQ(png.chunks.back(), "IEND");
  EXPECT_EQ(png.width, DOCK_ICON_SIZE);
  EXPECT_EQ(png.height, 256u);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, 6);  // RGBA
  EXPECT_EQ(Bytes(DOCK_ICON_PNG.begin(), DOCK_ICON_PNG.end()), read_file(ICONS_DIR / "128x128@2x.png"));
}

TEST(EmbeddedImagesTest, TrayIconIsABlackGlyphDrawnByAlpha) {
  ASSERT_EQ(TRAY_ICON_RGBA.size(), std::size_t{TRAY_ICON_SIZE} * 44 * 4);  // 7,744 bytes
  std::set<unsigned> alphas;
  std::size_t drawn = 0;
  for (std::size_t pixel = 0; pixel < TRAY_ICON_RGBA.size(); pixel += 4) {
    const auto rgb = TRAY_ICON_RGBA.subspan(pixel, 3);
    ASSERT_EQ(rgb[0] | rgb[1] | rgb[2], 0) << "pixel " << pixel / 4 << " is not black";
    alphas.insert(TRAY_ICON_RGBA[pixel + 3]);
    if (TRAY_ICON_RGBA[pixel + 3] != 0) ++drawn;
  }
  const std::size_t pixels = TRAY_ICON_RGBA.size() / 4;
  // A real glyph: transparent background, opaque strokes, and the half
  // opacity of the chevron's lower bar in between.
  EXPECT_TRUE(alphas.count(0));
  EXPECT_TRUE(alphas.count(255));
  EXPECT_TRUE(alphas.count(127) || alphas.count(128));
  EXPECT_GT(drawn, pixels / 5);
  EXPECT_LT(drawn, pixels * 4 / 5);
  EXPECT_EQ(TRAY_ICON_RGBA[3], 0) << "the top-left corner lies outside the glyph";
}

// GTK's symbolic loader (which tray hosts use to recolour the icon) puts the
// panel's foreground into the fill of every path, rect and circle: a stroke
// or another kind of shape would keep its own colour.
TEST(EmbeddedImagesTest, SymbolicTrayIconIsTheCommittedSvgDrawnByFillsAlone) {
  const std::string svg(TRAY_ICON_SYMBOLIC_SVG.begin(), TRAY_ICON_SYMBOLIC_SVG.end());
  EXPECT_EQ(Bytes(TRAY_ICON_SYMBOLIC_SVG.begin(), TRAY_ICON_SYMBOLIC_SVG.end()),
            read_file(ICONS_DIR / (std::string(TRAY_ICON_NAME) + ".svg")));
  EXPECT_TRUE(svg.starts_with("<svg ")) << svg.substr(0, 40);
  EXPECT_NE(svg.find("width=\"16\" height=\"16\""), std::string::npos);
  for (const char* absent : {"stroke", "<polygon", "<ellipse", "<line", "<style", "<image"}) {
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(svg.find("<path"), std::string::npos);
}

TEST(EmbeddedImagesTest, DefaultWindowIconIs32PixelRgba) {
  ASSERT_EQ(DEFAULT_WINDOW_ICON_RGBA.size(), std::size_t{DEFAULT_WINDOW_ICON_SIZE} * 32 * 4);  // 4,096 bytes
  std::size_t opaque = 0;
  for (std::size_t pixel = 3; pixel < DEFAULT_WINDOW_ICON_RGBA.size(); pixel += 4) {
    if (DEFAULT_WINDOW_ICON_RGBA[pixel] == 255) ++opaque;
  }
  EXPECT_GT(opaque, 32u * 32u / 2);
  EXPECT_EQ(DEFAULT_WINDOW_ICON_RGBA[3], 0) << "the rounded corner is transparent";
}

TEST(EmbeddedImagesTest, BundleIconFilesExistInTheirFormats) {
  auto context = build_app_context(PageAssets{});
  ASSERT_TRUE(context.ok()) << context.error();
  const fs::path root = ICONS_DIR.parent_path();
  const std::vector<std::string>& icons = context->bundle.icons;
  ASSERT_EQ(icons.size(), 5u);

  for (const auto& [file, side] : {std::pair{icons[0], 32u}, {icons[1], 128u}, {icons[2], 256u}}) {
    SCOPED_TRACE(file);
    const PngHeader png = read_png(read_file(root / file));
    ASSERT_FALSE(png.chunks.empty());
    EXPECT_EQ(png.width, side);
    EXPECT_EQ(png.height, side);
    EXPECT_EQ(png.colour_type, 6);
  }

  const Bytes icns = read_file(root / icons[3]);
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(big_endian(icns, 4), icns.size());

  const Bytes ico = read_file(root / icons[4]);
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(ico[0] | ico[1], 0);             // reserved
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);        // type: icon
  EXPECT_GT(ico[4] | ico[5] << 8, 0);        // image count
}

}  // namespace
}  // namespace fw
