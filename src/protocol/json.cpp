#include "protocol/json.h"

#include <cstddef>
#include <vector>

#include "protocol/json_writer.h"

namespace qmk {

namespace {

void append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>());
      break;
    case Json::value_t::number_integer:
      append_json_number(out, value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    default:
      // Floats (shortest round-trip form), binary and discarded values; none
      // of them nests.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
  }
}

bool is_container(const Json& value) { return value.is_array() || value.is_object(); }

std::size_t size_of(const Json& value) {
  return value.is_array() ? value.get_ref<const Json::array_t&>().size()
                          : value.get_ref<const Json::object_t&>().size();
}

// An open container being walked: the next child to visit is `next`.
struct Level {
  const Json* value;
  std::size_t next;
};

}  // namespace

void append_json_value(std::string& out, const Json& value) {
  if (!is_container(value)) {
    append_scalar(out, value);
    return;
  }
  std::vector<Level> stack;
  out += value.is_array() ? '[' : '{';
  stack.push_back({&value, 0});
  while (!stack.empty()) {
    Level& top = stack.back();
    const bool array = top.value->is_array();
    if (top.next == size_of(*top.value)) {
      out += array ? ']' : '}';
      stack.pop_back();
      continue;
    }
    if (top.next > 0) out += ',';
    const Json* child;
    if (array) {
      child = &top.value->get_ref<const Json::array_t&>()[top.next];
    } else {
      const auto& member = *(top.value->get_ref<const Json::object_t&>().begin() +
                             static_cast<std::ptrdiff_t>(top.next));
      append_json_string(out, member.first);
      out += ':';
      child = &member.second;
    }
    ++top.next;
    if (is_container(*child)) {
      out += child->is_array() ? '[' : '{';
      stack.push_back({child, 0});  // `top` is not used past this point
    } else {
      append_scalar(out, *child);
    }
  }
}

std::string dump_json(const Json& value) {
  std::string out;
  append_json_value(out, value);
  return out;
}

Json copy_json(const Json& value) {
  if (!is_container(value)) return value;
  auto empty_like = [](const Json& source) {
    Json made = source.is_array() ? Json::array() : Json::object();
    if (source.is_array()) made.get_ref<Json::array_t&>().reserve(size_of(source));
    else made.get_ref<Json::object_t&>().reserve(size_of(source));
    return made;
  };
  // Each open level pairs a source container with its copy. A copy is only
  // appended to while it is the innermost level, so the pointers to the
  // copies of its ancestors stay valid.
  struct CopyLevel {
    const Json* source;
    Json* target;
    std::size_t next;
  };
  Json root = empty_like(value);
  std::vector<CopyLevel> stack;
  stack.push_back({&value, &root, 0});
  while (!stack.empty()) {
    CopyLevel& top = stack.back();
    if (top.next == size_of(*top.source)) {
      stack.pop_back();
      continue;
    }
    const std::size_t i = top.next++;
    const Json* child;
    Json* slot;
    if (top.source->is_array()) {
      child = &top.source->get_ref<const Json::array_t&>()[i];
      auto& items = top.target->get_ref<Json::array_t&>();
      items.emplace_back();
      slot = &items.back();
    } else {
      const auto& member = *(top.source->get_ref<const Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(i));
      child = &member.second;
      // Source keys are unique, so members are appended without a lookup.
      auto& members = top.target->get_ref<Json::object_t&>();
      members.emplace_back(member.first, Json());
      slot = &members.back().second;
    }
    if (is_container(*child)) {
      *slot = empty_like(*child);
      stack.push_back({child, slot, 0});
    } else {
      *slot = *child;
    }
  }
  return root;
}

}  // namespace qmk
