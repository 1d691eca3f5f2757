/*
 * Reads typed values out of untyped JSON by testing the type before each access, so a wrong shape
 * ends in an empty result. The typed readers go through one member lookup, and the range reader
 * uses the number reader for both of its ends.
 */
#include "features/code_actions/json_fields.h"

#include <limits>

namespace qmk {
namespace {

std::optional<Position> position_of(const Json* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const auto line = unsigned_member(*value, "line");
  const auto character = unsigned_member(*value, "character");
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (!line || !character || *line > kMax || *character > kMax) return std::nullopt;
  return Position{static_cast<std::uint32_t>(*line), static_cast<std::uint32_t>(*character)};
}

}  // namespace

const Json* member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string_view> string_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (!value || !value->is_string()) return std::nullopt;
  // The view points into the string held by the JSON, so it lasts only as long as that value stays
  // unchanged.
  return std::string_view(value->get_ref<const std::string&>());
}

std::optional<std::uint64_t> unsigned_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // A non-negative integer can also be stored as signed, so 5 is taken in either form, while -1
  // and 2.0 give none.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::optional<Range> range_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (!value || !value->is_object()) return std::nullopt;
  const auto start = position_of(member(*value, "start"));
  const auto end = position_of(member(*value, "end"));
  if (!start || !end) return std::nullopt;
  return Range{*start, *end};
}

}  // namespace qmk
