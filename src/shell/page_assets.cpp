#include "shell/page_assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace fw {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

Error decompress_failure(const PageAsset& asset, std::string_view why) {
  return fail("Failed to decompress " + std::string(asset.key) + ": " + std::string(why));
}

}  // namespace

const PageAsset* PageAssets::find(std::string_view key) const {
  for (const PageAsset& asset : assets_) {
    if (asset.key == key) return &asset;
  }
  return nullptr;
}

Result<std::string> decompress_page_asset(const PageAsset& asset) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return decompress_failure(asset, "out of memory");

  std::string served;
  std::size_t available_in = asset.brotli.size();
  const std::uint8_t* next_in = asset.brotli.data();
  for (;;) {
    std::size_t available_out = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    std::size_t size = 0;
    const std::uint8_t* out = BrotliDecoderTakeOutput(decoder.get(), &size);
    served.append(reinterpret_cast<const char*>(out), size);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return decompress_failure(asset, "extra bytes after the stream");
        return served;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return decompress_failure(asset, "stream ends early");
      case BROTLI_DECODER_RESULT_ERROR:
        return decompress_failure(
            asset, BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

}  // namespace fw
