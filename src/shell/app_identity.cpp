#include "shell/app_identity.hpp"

#include <charconv>
#include <vector>

namespace fw {
namespace {

constexpr std::string_view PRODUCT_NAME = "Ferrowatch";
constexpr std::string_view VERSION = "1.4.21";

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Result<std::uint64_t> parse_number(std::string_view text, std::string_view version) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0') || ec != std::errc() ||
      end != text.data() + text.size()) {
    return fail("Invalid version " + std::string(version) + ": bad number \"" + std::string(text) + "\"");
  }
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Dot-separated identifiers of the pre-release or build part.
Result<void> check_identifiers(std::string_view part, bool pre_release, std::string_view version) {
  for (const std::string_view id : split(part, '.')) {
    const bool charset_ok =
        !id.empty() &&
        id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
            std::string_view::npos;
    const bool leading_zero = pre_release && is_digits(id) && id.size() > 1 && id[0] == '0';
    if (!charset_ok || leading_zero) {
      return fail("Invalid version " + std::string(version) + ": bad identifier \"" + std::string(id) + "\"");
    }
  }
  return success();
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    auto checked = check_identifiers(version.build, false, text);
    if (!checked) return std::move(checked).take_error();
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    auto checked = check_identifiers(version.pre_release, true, text);
    if (!checked) return std::move(checked).take_error();
    rest = rest.substr(0, dash);
  }
  const std::vector<std::string_view> numbers = split(rest, '.');
  if (numbers.size() != 3) {
    return fail("Invalid version " + std::string(text) + ": expected MAJOR.MINOR.PATCH");
  }
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = parse_number(numbers[i], text);
    if (!number) return std::move(number).take_error();
    *fields[i] = number.value();
  }
  return version;
}

Result<AppIdentity> make_app_identity() {
  auto semantic = parse_semantic_version(VERSION);
  if (!semantic) return std::move(semantic).take_error();
  return AppIdentity{
      .product_name = std::string(PRODUCT_NAME),
      .version = std::string(VERSION),
      .semantic_version = std::move(semantic.value()),
      .identifier = "com.ferrowatch.desktop",
      .package_name = std::string(PRODUCT_NAME),
      .authors = "Ferrowatch",
      .description = "Ferrowatch Desktop - AI coding time tracker",
      .build_unit_name = "ferrowatch",
  };
}

}  // namespace fw
