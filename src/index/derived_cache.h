#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace qmk {

// One table derived from a sharded map and the version of the map it was
// taken from. The last table built is kept and served while the map's
// version stays the same; a reader of an older one keeps its own handle.
template <class Map, class Table>
class DerivedCache {
 public:
  template <class Build>
  std::shared_ptr<const Table> get(const Map& map, Build&& build) {
    const auto version = map.version();
    {
      std::lock_guard lock(mu_);
      if (table_ && version_ == version) return table_;
    }
    auto table = std::make_shared<const Table>(std::forward<Build>(build)(map));
    std::lock_guard lock(mu_);
    table_ = table;
    version_ = version;
    return table;
  }

 private:
  std::mutex mu_;
  std::shared_ptr<const Table> table_;
  typename Map::Version version_;
};

}  // namespace qmk
