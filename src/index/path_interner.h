#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/shared_str.h"
#include "index/sharded_map.h"

namespace qmk {

// Shares one copy of each path text among the reverse file maps.
class PathInterner {
 public:
  PathInterner() = default;

  // The shared string holding `text`; the same one for every call while the
  // interner holds it.
  SharedStr intern(std::string_view text);

  // Drops every entry that nothing but the interner holds. Returns how many.
  std::size_t purge();

  std::size_t size() const { return map_.size(); }

 private:
  ShardedMap<std::string, SharedStr> map_{ShardedMap<std::string, SharedStr>::Unversioned{}};
};

}  // namespace qmk
