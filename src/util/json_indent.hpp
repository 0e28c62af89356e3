#pragma once
// Lays out compact JSON text (no white space outside strings, as every
// writer of this program produces it) in the two-space indented form of the
// settings and credential files: each member or element on its own line,
// one more level of two spaces inside each object or array, a colon and one
// blank between key and value, `{}` and `[]` for empty ones, and no line
// break after the last closing bracket.

#include <string>
#include <string_view>

namespace fw {

std::string json_indent(std::string_view compact);

}  // namespace fw
