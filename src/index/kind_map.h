#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "data/layered_value.h"
#include "utils/shared_str.h"
#include "index/sharded_map.h"

namespace qmk {

// A kind map: name -> the layered definitions of that name.
template <class R>
class KindMap : public ShardedMap<SharedStr, LayeredValue<R>> {
 public:
  using Record = R;

  // A copy of the layer in force for `name`.
  std::optional<R> current(std::string_view name) const {
    return this->read_value(name, [](const LayeredValue<R>& v) { return v.current(); });
  }

  // Number of layers of `name` (0 when absent).
  std::size_t layer_count(std::string_view name) const {
    return this->read_value(name, [](const LayeredValue<R>& v) { return v.len(); }).value_or(0);
  }
};

// A map from a name to every occurrence of it (variables, event targets).
template <class R>
class OccurrenceMap : public ShardedMap<SharedStr, std::vector<R>> {
 public:
  using Record = R;

  // None when `name` has no entry; otherwise a copy of its first occurrence
  // (none when the entry's list is empty).
  std::optional<std::optional<R>> first(std::string_view name) const {
    return this->read_value(name, [](const std::vector<R>& v) -> std::optional<R> {
      if (v.empty()) return std::nullopt;
      return v.front();
    });
  }
};

}  // namespace qmk
