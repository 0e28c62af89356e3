/*
 * Checks that the embedded page assets match the page folder byte for byte and serve what the
 * document needs. page_files walks the folder and keys each regular file by its relative path with
 * a leading slash. served looks a key up and decompresses it, turning a missing asset or a
 * decompression error into an angle-bracketed marker so a mismatch fails with readable output. The
 * tests compare key sets and bytes, content types by extension, the stored script hash against one
 * computed by the openssl command, exact-match lookups, the document's script and stylesheet
 * references, and the errors for damaged brotli streams.
 */
#include "shell/page_assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/child_process.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

const fs::path PAGES_DIR = FERROWATCH_EMBEDDED_PAGES_DIR;

std::string read_file(const fs::path& path) {
  // Binary mode reads the bytes without newline translation, so they can be compared exactly; a
  // file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the page folder, by the key it is served under.
std::map<std::string, fs::path> page_files() {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(PAGES_DIR)) {
    if (entry.is_regular_file()) {
      // For example, PAGES_DIR/assets/app.js becomes "/assets/app.js"; generic_string uses forward
      // slashes on every platform.
      files["/" + entry.path().lexically_relative(PAGES_DIR).generic_string()] = entry.path();
    }
  }
  return files;
}

std::string served(std::string_view key) {
  const PageAsset* asset = embedded_page_assets().find(key);
  if (asset == nullptr) return "<no asset " + std::string(key) + ">";
  auto bytes = decompress_page_asset(*asset);
  return bytes ? bytes.value() : "<" + bytes.error() + ">";
}

// The hash as a content-security-policy source, computed by OpenSSL's own
// command rather than by the build's code.
std::string openssl_script_hash(const fs::path& file) {
  // The path is passed as the positional $1 with "sh" filling $0, so it is never spliced into the
  // command text; stdout is captured and stderr inherited.
  auto run = run_program("/bin/sh",
                         {"-c", "openssl dgst -sha256 -binary \"$1\" | openssl base64 -A", "sh", file.string()},
                         StreamMode::capture, StreamMode::inherit);
  // A failed start or a nonzero exit gives a marker that can never equal a stored hash, so the
  // test fails rather than erroring.
  if (!run || !exited_successfully(run->wait_status)) return "<openssl failed>";
  return "'sha256-" + run->captured_stdout + "'";
}

TEST(PageAssetsTest, EveryFileOfThePageFolderIsServedAsBuilt) {
  const auto files = page_files();
  // Without this guard an empty or wrong folder would make every comparison below pass trivially.
  ASSERT_FALSE(files.empty());
  std::set<std::string> keys;
  for (const PageAsset& asset : embedded_page_assets().all()) keys.emplace(asset.key);
  std::set<std::string> expected;
  for (const auto& [key, path] : files) expected.insert(key);
  // Comparing whole sets catches both embedded keys with no file and files that were never
  // embedded.
  EXPECT_EQ(keys, expected);

  for (const auto& [key, path] : files) {
    SCOPED_TRACE(key);
    const std::string built = read_file(path);
    const std::string answer = served(key);
    // The sizes are compared on their own and the bytes through EXPECT_TRUE, so a mismatch reports
    // lengths instead of printing whole files.
    EXPECT_EQ(answer.size(), built.size());
    EXPECT_TRUE(answer == built);
  }
}

TEST(PageAssetsTest, ContentTypeFollowsTheExtension) {
  const std::map<std::string, std::string> by_extension = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}};
  std::map<std::string, int> kinds;
  for (const PageAsset& asset : embedded_page_assets().all()) {
    SCOPED_TRACE(std::string(asset.key));
    const std::string extension = fs::path(asset.key).extension().string();
    // ASSERT ends the test at an unknown extension, before at() below could throw.
    ASSERT_TRUE(by_extension.count(extension)) << "unexpected page file";
    EXPECT_EQ(asset.content_type, by_extension.at(extension));
    ++kinds[extension];
  }
  // One document, one script bundle, one stylesheet.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{".css", 1}, {".html", 1}, {".js", 1}}));
  ASSERT_NE(embedded_page_assets().find("/index.html"), nullptr);
  EXPECT_EQ(embedded_page_assets().find("/index.html")->content_type, "text/html");
}

TEST(PageAssetsTest, ScriptHashIsTheDigestOfTheServedScript) {
  std::vector<std::string> expected;
  for (const auto& [key, path] : page_files()) {
    // page_files is a sorted map, so the expected hashes come in key order.
    if (path.extension() == ".js") expected.push_back(openssl_script_hash(path));
  }
  const auto stored = embedded_page_assets().global_script_hashes();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.end()), expected);
  // SHA-256 gives 32 bytes, which base64 encodes as 44 characters, plus the 9 characters of the
  // quotes and prefix.
  EXPECT_EQ(stored[0].size(), 53u);  // "'sha256-" + 44 base64 characters + "'"
}

TEST(PageAssetsTest, PathsThatAreNoKeyAreNotFound) {
  // Lookup is exact: no case folding, no stripping of query or fragment, no added leading slash,
  // no folder keys and no collapsing of doubled slashes.
  for (const char* path : {"", "/", "index.html", "/INDEX.HTML", "/index.html#/detail",
                           "/index.html?x=1", "/assets", "/assets/", "/missing.js", "//index.html"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(embedded_page_assets().find(path), nullptr);
  }
}

TEST(PageAssetsTest, TheDocumentsReferencesResolveToKeys) {
  const std::string document = served("/index.html");
  // Group 1 is the element name, group 2 the attribute and group 3 its non-empty value, so front()
  // below is always defined.
  const std::regex reference(R"re(<(script|link)\b[^>]*\b(src|href)="([^"]+)")re");
  std::map<std::string, std::string> found;  // key -> element
  for (auto it = std::sregex_iterator(document.begin(), document.end(), reference);
       it != std::sregex_iterator(); ++it) {
    std::string target = (*it)[3];
    // Relative to "/index.html".
    if (target.rfind("./", 0) == 0) target = target.substr(1);
    if (target.front() != '/') target = "/" + target;
    found[target] = (*it)[1];
  }
  // The map keys on the target, so a file referenced twice counts once; exactly one script and one
  // stylesheet must remain.
  ASSERT_EQ(found.size(), 2u) << document;
  for (const auto& [key, element] : found) {
    SCOPED_TRACE(key);
    const PageAsset* asset = embedded_page_assets().find(key);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->content_type, element == "script" ? "text/javascript" : "text/css");
  }
  EXPECT_NE(document.find(R"(type="module")"), std::string::npos);
  EXPECT_NE(document.find(R"(<div id="root"></div>)"), std::string::npos);
}

TEST(PageAssetsTest, DamagedStreamsFailToDecompress) {
  const PageAsset* document = embedded_page_assets().find("/index.html");
  ASSERT_NE(document, nullptr);
  const std::vector<unsigned char> good(document->brotli.begin(), document->brotli.end());
  // Half of the good compressed stream.
  std::vector<unsigned char> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<unsigned char> extended = good;
  extended.push_back(0);
  std::vector<unsigned char> garbage(64, 0xFF);

  struct Case {
    const char* name;
    // A reference, so each case binds to the vectors above, which outlive the loop.
    const std::vector<unsigned char>& bytes;
    const char* error;
  };
  for (const Case& c : {Case{"truncated", truncated, "Failed to decompress /index.html: stream ends early"},
                        Case{"extra bytes", extended,
                             "Failed to decompress /index.html: extra bytes after the stream"},
                        Case{"garbage", garbage, "Failed to decompress /index.html: "}}) {
    SCOPED_TRACE(c.name);
    const PageAsset damaged{"/index.html", "text/html", c.bytes};
    auto result = decompress_page_asset(damaged);
    ASSERT_FALSE(result.ok());
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(result.error().rfind(c.error, 0), 0u) << result.error();
  }
}

}  // namespace
}  // namespace fw
