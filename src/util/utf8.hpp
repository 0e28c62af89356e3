#pragma once

#include <string>
#include <string_view>

namespace fw {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal invalid sequence with U+FFFD, the way most decoders
// do (one replacement per maximal subpart of an ill-formed sequence).
std::string utf8_lossy(std::string_view bytes);

// Removes leading and trailing white space (Unicode White_Space over ASCII
// and the common non-ASCII spaces), as the daemon's lines are trimmed.
std::string_view trim_white_space(std::string_view text);

}  // namespace fw
