#pragma once
// Case folding of the ASCII letters only. Identifiers such as desktop ids,
// WM_CLASS names and media-type parameters are ASCII by convention; folding
// other bytes (or following the process's locale, which GTK sets from the
// environment) would make "I" and "i" differ under a Turkish locale.

#include <string>
#include <string_view>

namespace fw {

// `text` with A-Z turned into a-z; every other byte as it is.
std::string ascii_lower(std::string_view text);

// True when `a` and `b` have the same length and differ at most in the case
// of ASCII letters.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace fw
