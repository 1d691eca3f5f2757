#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qmk {

// JSON as the protocol layer reads and writes it: members keep their
// insertion order, so records are written field by field as declared.
using Json = nlohmann::ordered_json;

// The library's own copy, comparison and writing recurse once per level of
// nesting, so a deeply nested value from the client would overflow the
// stack. The two below walk with a heap stack instead; values that may hold
// client data are copied and written only through them (moving and
// destroying a value are safe as they are).

// Compact text of a value; invalid UTF-8 inside strings becomes U+FFFD so the
// result is always valid JSON. Any depth.
std::string dump_json(const Json& value);
// Appends the same text as dump_json to `out`.
void append_json_value(std::string& out, const Json& value);

// A deep copy of a value of any depth.
Json copy_json(const Json& value);

}  // namespace qmk
