/*
 * Appends two record members to JSON text under construction, each as separator, key and value,
 * with null for an empty optional.
 */
#include "sidecar/record_field_writers.hpp"

#include "util/json_append.hpp"

namespace fw {

void serialize_work_signature_field(std::string& out, bool first_member,
                                    const std::optional<nlohmann::json>& value) {
  out += first_member ? "\"work_signature\":" : ",\"work_signature\":";
  if (value) {
    json_append_value(out, *value);
  } else {
    out += "null";
  }
}

void serialize_has_unpriced_usage_field(std::string& out, bool first_member,
                                        const std::optional<bool>& value) {
  out += first_member ? "\"has_unpriced_usage\":" : ",\"has_unpriced_usage\":";
  // The emptiness test comes first so that a present false writes false rather than null.
  out += !value ? "null" : (*value ? "true" : "false");
}

}  // namespace fw
