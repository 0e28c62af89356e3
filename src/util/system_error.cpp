/*
 * Turns an errno value into text in three forms: the system's own words, those words after a step
 * name and colon, or those words with the number beside them.
 */
#include "util/system_error.hpp"

#include <system_error>

namespace fw {

// On POSIX systems std::system_category's text is strerror's.
std::string system_error_text(int error) { return std::system_category().message(error); }

std::string system_error_text(std::string_view what, int error) {
  std::string text(what);
  text += ": ";
  text += system_error_text(error);
  return text;
}

std::string os_error_text(int error) {
  return system_error_text(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace fw
