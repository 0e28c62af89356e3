#include "tracking/set_aside_days.hpp"

#include <charconv>
#include <string>
#include <system_error>

#include "files/text_file.hpp"

namespace fw::daemon {

std::filesystem::path set_aside_path(const std::filesystem::path& state_path, std::string_view tag,
                                     std::int64_t ms) {
  std::filesystem::path aside = state_path;
  aside += "." + std::string(tag) + "-" + std::to_string(ms);
  return aside;
}

std::vector<SetAsideFile> read_set_aside_days(const std::filesystem::path& state_path, std::string_view tag) {
  const std::string head = state_path.filename().string() + "." + std::string(tag) + "-";
  std::vector<SetAsideFile> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(state_path.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(head)) continue;
    std::int64_t ms = 0;
    const char* first = name.data() + head.size();
    const char* last = name.data() + name.size();
    if (auto [at, error] = std::from_chars(first, last, ms); first == last || error != std::errc{} || at != last) {
      continue;
    }
    auto text = read_utf8_file(it->path());
    if (!text) continue;
    auto day = tracking_day_from_text(*text);
    if (day) found.push_back(SetAsideFile{it->path(), std::move(*day), ms});
  }
  return found;
}

}  // namespace fw::daemon
