#pragma once

#include <string>
#include <string_view>

namespace fw {

// `bytes` as UTF-8 text: every maximal ill-formed subsequence (the longest
// start of a valid sequence that cannot be completed, or else one byte) is
// replaced by U+FFFD, as the Unicode standard recommends.
std::string utf8_lossy(std::string_view bytes);

}  // namespace fw
