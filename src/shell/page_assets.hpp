#pragma once
// The pages built into the executable: one HTML document, one script bundle
// and one stylesheet, each stored as one brotli stream of the whole file.
// The build generates the table from the page build's output folder (CMake
// cache variable FERROWATCH_PAGES_DIR); nothing is read from disk at run time.
//
// The shell answers a request for path P with find(P): P is the request's
// path only ("/index.html" for "index.html#/settings": the fragment never
// reaches the lookup), matched exactly and case-sensitively. A path that is
// no key is not found (the shell answers 404). A found asset is served whole,
// decompressed, with its content type, without any content-encoding header
// (WebKit does not decode one on a custom scheme).

#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

struct PageAsset {
  std::string_view key;           // "/index.html", "/assets/index-<tag>.js"
  std::string_view content_type;  // "text/html", "text/javascript", "text/css"
  std::span<const unsigned char> brotli;
};

class PageAssets {
 public:
  constexpr PageAssets() = default;
  constexpr PageAssets(std::span<const PageAsset> assets, std::span<const std::string_view> script_hashes)
      : assets_(assets), script_hashes_(script_hashes) {}

  // The asset whose key equals `key`, or nullptr.
  const PageAsset* find(std::string_view key) const;
  std::span<const PageAsset> all() const { return assets_; }
  // "'sha256-<base64 digest>'" of every script as served. No page of ours
  // has hashes of its own, and no content-security policy is set, so these
  // are never added to a page.
  std::span<const std::string_view> global_script_hashes() const { return script_hashes_; }

 private:
  std::span<const PageAsset> assets_;
  std::span<const std::string_view> script_hashes_;
};

// The pages of this build (generated source in the build tree).
const PageAssets& embedded_page_assets();

// The asset's bytes as served. Fails with "Failed to decompress {key}: {why}"
// when the stream is corrupt, truncated or followed by extra bytes.
Result<std::string> decompress_page_asset(const PageAsset& asset);

}  // namespace fw
