#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qmk {

// JSON as the protocol layer reads and writes it: members keep their
// insertion order, so records are written field by field as declared.
using Json = nlohmann::ordered_json;

// Compact text of a value; invalid UTF-8 inside strings becomes U+FFFD so the
// result is always valid JSON.
std::string dump_json(const Json& value);

}  // namespace qmk
