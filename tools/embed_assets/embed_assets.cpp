// Build-time tool: turns files into C++ sources for the executable.
//
//   embed_assets pages  OUTPUT.cpp PAGES_DIR
//       Every file under PAGES_DIR becomes one PageAsset: key "/" + its path
//       relative to PAGES_DIR, content type by extension, one brotli stream of
//       the whole file; every script also adds its "'sha256-...'" hash.
//   embed_assets images OUTPUT.cpp NAME=FILE...
//       Each FILE becomes the constant `fw::NAME`, a span over its bytes.
//
// The output depends only on the input bytes and names (keys sorted), so an
// unchanged page build gives an unchanged source, and an output file that
// already holds it is not written.

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sha256.hpp"

namespace fs = std::filesystem;
using fw::embed::base64;
using fw::embed::sha256;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leaves an output that already holds `text` untouched: the page build writes
// its files anew on every run, and a rewritten source would be compiled and
// every executable linked again. The build runs this step with "restat", so
// an output left as it was also stops the steps after it.
void write_file(const fs::path& path, const std::string& text) {
  std::error_code error;
  if (fs::file_size(path, error) == text.size() && !error) {
    const Bytes current = read_file(path);
    if (std::string(current.begin(), current.end()) == text) return;
  }
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

struct ContentType {
  std::string_view extension;
  std::string_view type;
  bool text;
};

// Module scripts only run when served as JavaScript, so ".js" must map to
// "text/javascript"; anything not listed is served as plain bytes.
constexpr ContentType CONTENT_TYPES[] = {
    {".html", "text/html", true},       {".js", "text/javascript", true},
    {".mjs", "text/javascript", true},  {".css", "text/css", true},
    {".json", "application/json", true}, {".svg", "image/svg+xml", true},
    {".txt", "text/plain", true},       {".png", "image/png", false},
    {".ico", "image/x-icon", false},    {".woff2", "font/woff2", false},
};

ContentType content_type_of(const fs::path& path) {
  const std::string extension = path.extension().string();
  for (const ContentType& entry : CONTENT_TYPES) {
    if (entry.extension == extension) return entry;
  }
  return {extension, "application/octet-stream", false};
}

Bytes brotli_compress(const Bytes& input, bool text) {
  Bytes output(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  std::size_t size = output.size();
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                            text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, input.size(), input.data(),
                            &size, output.data()) != BROTLI_TRUE) {
    throw std::runtime_error("brotli compression failed");
  }
  output.resize(size);
  return output;
}

// A C++ string literal; every byte outside [A-Za-z0-9./_-] as an octal escape
// (three digits, so a following digit never joins it).
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '.' || c == '/' || c == '_' || c == '-' || c == '\'' || c == '+' ||
        c == '=') {
      out.push_back(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

std::string byte_array(std::string_view name, const Bytes& bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "constexpr unsigned char " + std::string(name) + "[] = {";
  out.reserve(out.size() + bytes.size() * 5 + bytes.size() / 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += i % 20 == 0 ? "\n    " : " ";
    out += "0x";
    out.push_back(HEX[bytes[i] >> 4]);
    out.push_back(HEX[bytes[i] & 0xF]);
    out.push_back(',');
  }
  return out + "\n};\n";
}

struct PageFile {
  std::string key;
  fs::path path;
};

std::vector<PageFile> list_pages(const fs::path& root) {
  std::vector<PageFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({"/" + entry.path().lexically_relative(root).generic_string(), entry.path()});
  }
  std::sort(files.begin(), files.end(), [](const PageFile& a, const PageFile& b) { return a.key < b.key; });
  return files;
}

std::string pages_source(const fs::path& root) {
  const std::vector<PageFile> files = list_pages(root);
  if (std::none_of(files.begin(), files.end(), [](const PageFile& f) { return f.key == "/index.html"; })) {
    throw std::runtime_error("no index.html in " + root.string());
  }
  std::string arrays, table, hashes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Bytes served = read_file(files[i].path);
    const ContentType type = content_type_of(files[i].path);
    const std::string name = "page_" + std::to_string(i);
    arrays += "// " + files[i].key + ": " + std::to_string(served.size()) + " bytes served\n";
    arrays += byte_array(name, brotli_compress(served, type.text));
    table += "    {" + literal(files[i].key) + ", " + literal(type.type) + ", " + name + "},\n";
    if (type.type == "text/javascript") {
      hashes += "    " + literal("'sha256-" + base64(sha256(served)) + "'") + ",\n";
    }
  }
  std::string out = "// Generated by embed_assets from the built pages; do not edit.\n"
                    "#include \"shell/page_assets.hpp\"\n\nnamespace fw {\nnamespace {\n\n";
  out += arrays;
  out += "\nconstexpr PageAsset PAGE_TABLE[] = {\n" + table + "};\n";
  if (hashes.empty()) {
    out += "constexpr std::span<const std::string_view> SCRIPT_HASHES{};\n";
  } else {
    out += "constexpr std::string_view SCRIPT_HASHES[] = {\n" + hashes + "};\n";
  }
  out += "constexpr PageAssets PAGES{PAGE_TABLE, SCRIPT_HASHES};\n\n}  // namespace\n\n"
         "const PageAssets& embedded_page_assets() { return PAGES; }\n\n}  // namespace fw\n";
  return out;
}

std::string images_source(const std::vector<std::string>& specs) {
  std::string arrays, spans;
  for (const std::string& spec : specs) {
    const std::size_t equals = spec.find('=');
    if (equals == std::string::npos || equals == 0) throw std::runtime_error("expected NAME=FILE: " + spec);
    const std::string name = spec.substr(0, equals);
    const Bytes bytes = read_file(spec.substr(equals + 1));
    arrays += byte_array(name + "_BYTES", bytes);
    spans += "const std::span<const unsigned char> " + name + "{" + name + "_BYTES};\n";
  }
  return "// Generated by embed_assets from icons/; do not edit.\n"
         "#include \"shell/embedded_images.hpp\"\n\nnamespace fw {\nnamespace {\n\n" +
         arrays + "\n}  // namespace\n\n" + spans + "\n}  // namespace fw\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "pages") {
      write_file(args[1], pages_source(args[2]));
    } else if (args.size() >= 3 && args[0] == "images") {
      write_file(args[1], images_source({args.begin() + 2, args.end()}));
    } else {
      std::cerr << "usage: embed_assets pages OUTPUT.cpp PAGES_DIR\n"
                   "       embed_assets images OUTPUT.cpp NAME=FILE...\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
