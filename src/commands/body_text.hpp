#pragma once

#include <string>
#include <string_view>

namespace fw {

// A reply body as text: decoded from the character set its Content-Type
// names (UTF-8 when it names none or one this system cannot convert), with
// U+FFFD in the place of bytes that do not decode.
std::string decode_body_text(std::string_view body, std::string_view content_type);

}  // namespace fw
