#include "util/utf8.hpp"

#include <cstdint>

namespace fw {
namespace {

// Length of the valid sequence starting at bytes[i], or 0 when the bytes
// there do not begin a valid sequence; `maximal` gets the length of the
// maximal subpart to replace in that case (at least 1).
size_t valid_sequence_length(std::string_view s, size_t i, size_t& maximal) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  maximal = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    maximal = k + 1;
  }
  return need + 1;
}

bool is_space_at(std::string_view s, size_t i, size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return len = 2, true;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return len = 3, true;
  if (c == 0xE2 && at(1) == 0x80 &&
      ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
    return len = 3, true;
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return len = 3, true;
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return len = 3, true;
  return false;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t maximal;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = valid_sequence_length(bytes, i, maximal);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t maximal;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = valid_sequence_length(bytes, i, maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  size_t len;
  size_t begin = 0;
  while (begin < text.size() && is_space_at(text, begin, len)) begin += len;
  size_t end = text.size();
  // Walk back over whole spaces: find the start of the last code point.
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_space_at(text, start, len) || start + len != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace fw
