#include "commands/body_text.hpp"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "util/ascii_case.hpp"
#include "util/utf8.hpp"

namespace fw {
namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The `charset` parameter of a media type, lower case, quotes removed.
std::string charset_of(std::string_view content_type) {
  std::size_t at = content_type.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = content_type.substr(at + 1);
    const std::size_t end = rest.find(';');
    std::string_view parameter = trim_blanks(rest.substr(0, end));
    const std::size_t eq = parameter.find('=');
    if (eq != std::string_view::npos && ascii_iequals(trim_blanks(parameter.substr(0, eq)), "charset")) {
      std::string_view value = trim_blanks(parameter.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return ascii_lower(value);
    }
    at = end == std::string_view::npos ? end : at + 1 + end;
  }
  return {};
}

// The web's reading of the Latin-1 labels: windows-1252.
std::string converter_name(const std::string& charset) {
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" ||
      charset == "ascii" || charset == "l1") {
    return "WINDOWS-1252";
  }
  return charset;
}

bool converts_as_utf8(const std::string& charset) {
  return charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8";
}

}  // namespace

std::string decode_body_text(std::string_view body, std::string_view content_type) {
  const std::string charset = charset_of(content_type);
  if (converts_as_utf8(charset)) return utf8_lossy(body);
  iconv_t cd = ::iconv_open("UTF-8", converter_name(charset).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(body);

  std::string out;
  std::vector<char> buffer(4096);
  std::vector<char> input(body.begin(), body.end());
  char* in = input.data();
  std::size_t in_left = input.size();
  while (in_left > 0) {
    char* o = buffer.data();
    std::size_t o_left = buffer.size();
    const std::size_t rc = ::iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer.data(), buffer.size() - o_left);
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out += "\xEF\xBF\xBD";  // a byte that does not decode, or a cut-off sequence
    if (errno == EINVAL) break;
    ++in;
    --in_left;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace fw
