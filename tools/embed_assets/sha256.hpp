#pragma once
// SHA-256 (FIPS 180-4) and base64 (RFC 4648, padded), for the page hashes
// computed at build time.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace fw::embed {

std::array<std::uint8_t, 32> sha256(std::span<const unsigned char> data);
std::string base64(std::span<const std::uint8_t> data);

}  // namespace fw::embed
