#include "app/page_origin.hpp"

namespace fw {

std::string page_address(std::string_view page) {
  std::string out(PAGE_ORIGIN);
  out += '/';
  out += page;
  return out;
}

bool is_app_origin_uri(std::string_view uri) {
  const std::string root = page_address("");
  return uri.substr(0, root.size()) == root;
}

}  // namespace fw
