#pragma once
// Writer steps of their own for two fields of the daemon's records. Each
// writes the whole member: "," unless it is the object's first member, the
// key, ":", then the value or null when the field is none.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fw {

// "work_signature": the held JSON value in compact form (object keys in
// ascending byte order, as held). Serves WorkBlockSummary, StreamSummary
// and LocalStreamSummary.
void serialize_work_signature_field(std::string& out, bool first_member,
                                    const std::optional<nlohmann::json>& value);

// "has_unpriced_usage": true, false or null. Serves SessionWithBlocks and
// WorkBlockSummary.
void serialize_has_unpriced_usage_field(std::string& out, bool first_member,
                                        const std::optional<bool>& value);

}  // namespace fw
