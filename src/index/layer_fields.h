#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "index/records.h"
#include "utils/shared_str.h"
#include "utils/line_col_range.h"
#include "parser/loc_parser.h"

namespace qmk {

// The three fields every layer record has, whatever each record calls them.

template <class R>
const SharedStr& layer_file(const R& layer) {
  return layer.file;
}

template <class R>
const LineColRange& layer_range(const R& layer) {
  return layer.range;
}
inline const LineColRange& layer_range(const LocEntry& entry) { return entry.key_range; }

// The defined name as the record holds it (focus records hold none).
template <class R>
std::string_view layer_name(const R& layer) {
  return layer.name;
}
inline std::string_view layer_name(const CountryTagRecord& layer) { return layer.tag; }
inline std::string_view layer_name(const LocEntry& entry) { return entry.key.view(); }

// A record of type R holding only the common fields; every other field keeps
// its default (records without a name field ignore `name`).
template <class R>
R make_layer(std::string_view name, SharedStr file, LineColRange range) {
  R layer{};
  if constexpr (std::is_same_v<R, LocEntry>) {
    layer.key = SharedStr(name);
    layer.key_range = range;
  } else {
    if constexpr (std::is_same_v<R, CountryTagRecord>) {
      layer.tag = std::string(name);
    } else if constexpr (requires { layer.name = std::string(name); }) {
      layer.name = std::string(name);
    }
    layer.range = range;
  }
  layer.file = std::move(file);
  return layer;
}

}  // namespace qmk
