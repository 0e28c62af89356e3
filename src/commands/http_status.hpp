#pragma once

#include <string>

namespace fw {

// "503 Service Unavailable": the code with at least three digits, a blank
// and the reason phrase registered for it, or "<unknown status code>".
std::string http_status_text(long code);

}  // namespace fw
