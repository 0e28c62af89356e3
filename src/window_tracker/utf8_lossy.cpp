#include "window_tracker/utf8_lossy.hpp"

#include <cstddef>
#include <cstdint>

namespace fw {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of a sequence led by `lead`, 0 for a byte that cannot lead one.
std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The allowed range of the second byte depends on the lead; it rules out
// overlong forms, surrogates and code points above U+10FFFF.
bool second_byte_ok(std::uint8_t lead, std::uint8_t b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

// Number of bytes of a valid sequence at the start of `s`, or, as a
// negative number, the length of the maximal ill-formed prefix.
std::ptrdiff_t valid_prefix(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t lead = byte(0);
  std::size_t len = sequence_length(lead);
  if (len == 0) return -1;
  for (std::size_t i = 1; i < len; ++i) {
    bool ok = i < s.size() && (i == 1 ? second_byte_ok(lead, byte(i)) : (byte(i) & 0xC0) == 0x80);
    if (!ok) return -static_cast<std::ptrdiff_t>(i);
  }
  return static_cast<std::ptrdiff_t>(len);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::ptrdiff_t n = valid_prefix(bytes);
    if (n > 0) {
      out.append(bytes.substr(0, static_cast<std::size_t>(n)));
    } else {
      out.append(replacement);
      n = -n;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace fw
