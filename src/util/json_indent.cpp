/*
 * Re-indents compact JSON in one pass over its characters, copying string contents unchanged and
 * breaking lines only at brackets and commas outside strings; depth counts the open containers,
 * and new_line indents two spaces per level.
 */
#include "util/json_indent.hpp"

#include <cstddef>

namespace fw {
namespace {

void new_line(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

}  // namespace

std::string json_indent(std::string_view compact) {
  std::string out;
  // An estimate for the added breaks and indents; the string still grows past it if needed.
  out.reserve(compact.size() + compact.size() / 2);
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < compact.size()) {
        out += compact[++i];  // an escaped character never ends the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];  // empty: `{}` or `[]` on the key's line
        } else {
          new_line(out, ++depth);
        }
        break;
      case '}':
      case ']':
        // A closer with no matching opener stays at depth 0 rather than wrapping the unsigned
        // count.
        if (depth > 0) --depth;
        // The closer gets its own line at its parent's level, so {"a":1} becomes three lines: {,
        // then "a": 1 indented two spaces, then }.
        new_line(out, depth);
        out += c;
        break;
      case ',':
        out += c;
        new_line(out, depth);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

}  // namespace fw
