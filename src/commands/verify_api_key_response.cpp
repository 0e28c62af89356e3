/*
 * Parses the key check's response body with the generic JSON record reader.
 */
#include "commands/verify_api_key_response.hpp"

#include "util/json_text_reader.hpp"

namespace fw {

Result<VerifyApiKeyResponse> verify_api_key_response_from_body(std::string_view body) {
  return json_from_text<VerifyApiKeyResponse>(body);
}

}  // namespace fw
