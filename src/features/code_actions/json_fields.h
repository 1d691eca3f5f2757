#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/json.h"
#include "utils/text_position.h"

namespace qmk {

// Readers of client JSON that never throw: a missing member or one of
// another type gives none.

// The member `name` of an object.
const Json* member(const Json& object, std::string_view name);
// A string member.
std::optional<std::string_view> string_member(const Json& object, std::string_view name);
// A non-negative whole-number member written without fraction or exponent.
std::optional<std::uint64_t> unsigned_member(const Json& object, std::string_view name);
// A protocol range member whose four numbers fit 32 bits.
std::optional<Range> range_member(const Json& object, std::string_view name);

}  // namespace qmk
