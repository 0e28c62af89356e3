#include "app/update_feed.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace fw {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  for (std::size_t start = 0;;) {
    const auto at = s.find(sep, start);
    parts.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

int compare_identifiers(const std::string& a, const std::string& b) {
  const bool an = all_digits(a);
  const bool bn = all_digits(b);
  if (an && bn) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers come first
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const auto pa = split(a.pre_release, '.');
  const auto pb = split(b.pre_release, '.');
  const std::size_t n = std::min(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = compare_identifiers(pa[i], pb[i]); c != 0) return c;
  }
  if (pa.size() == pb.size()) return 0;
  return pa.size() < pb.size() ? -1 : 1;
}

Result<UpdateOffer> judge_update_feed(std::string_view feed_text, std::string_view running) {
  const auto unreadable = [](const std::string& why) { return fail("The update feed is not readable: " + why); };
  const nlohmann::json feed = nlohmann::json::parse(feed_text, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) return unreadable("not a JSON object");
  const auto version = feed.find("version");
  if (version == feed.end() || !version->is_string()) return unreadable("no version");
  const auto offered = parse_semantic_version(version->get_ref<const std::string&>());
  if (!offered.ok()) return unreadable("the version " + version->dump() + " is not a semantic version");
  const auto mine = parse_semantic_version(running);
  if (!mine.ok()) return fail("The running version is not a semantic version");
  UpdateOffer offer;
  offer.newer = compare_versions(*offered, *mine) > 0;
  offer.version = version->get<std::string>();
  if (const auto url = feed.find("url"); url != feed.end() && url->is_string()) offer.url = url->get<std::string>();
  return offer;
}

UpdateMessage update_message(const UpdateOffer& offer, std::string_view running) {
  if (!offer.newer) {
    return {"Ferrowatch is up to date", "Version " + std::string(running) + " is the newest version."};
  }
  std::string detail = "You have version " + std::string(running) + ".";
  if (offer.url) detail += " It is available from " + *offer.url;
  return {"Ferrowatch " + offer.version + " is available", detail};
}

UpdateMessage update_failure_message(std::string_view error) {
  return {"The update check failed", std::string(error)};
}

}  // namespace fw
