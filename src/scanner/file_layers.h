#pragma once

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/kind_map.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"

namespace qmk {

// Drops every layer of `value` that `path` defined; the others keep their
// order. Returns whether any layer is left.
template <class R>
bool retain_layers_of_other_files(LayeredValue<R>& value, std::string_view path) {
  return value.remove_layers([&](const R& layer) { return is_same_file(detail::layer_file_text(layer.file), path); });
}

namespace detail {
// Changes the entries `touches` selects, one shard at a time; an entry goes
// when `change` answers false.
template <class K, class V, class Touches, class Change>
void sweep_entries(ShardedMap<K, V>& map, Touches&& touches, Change&& change) {
  for (std::size_t s = 0; s < map.shard_count(); ++s) map.lock_shard(s).sweep(touches, change);
}
template <class R>
bool of_file(const R& record, std::string_view path) {
  return is_same_file(layer_file_text(record.file), path);
}
}  // namespace detail

// Sweeps one file out of a whole map, one shard at a time: its layers (or
// occurrences, or numbered records) go, and every entry left empty goes.
template <class R>
void retain_other_files(KindMap<R>& map, std::string_view path) {
  detail::sweep_entries(
      map,
      [&](const LayeredValue<R>& v) {
        const auto layers = v.layers();
        return layers.empty() ||
               std::any_of(layers.begin(), layers.end(), [&](const R& r) { return detail::of_file(r, path); });
      },
      [&](LayeredValue<R>& v) { return retain_layers_of_other_files(v, path); });
}
template <class R>
void retain_other_files(OccurrenceMap<R>& map, std::string_view path) {
  detail::sweep_entries(
      map,
      [&](const std::vector<R>& list) {
        return list.empty() || std::any_of(list.begin(), list.end(), [&](const R& r) { return detail::of_file(r, path); });
      },
      [&](std::vector<R>& list) {
        std::erase_if(list, [&](const R& r) { return detail::of_file(r, path); });
        return !list.empty();
      });
}
template <class R>
void retain_other_files(ShardedMap<std::uint32_t, R>& map, std::string_view path) {
  detail::sweep_entries(
      map, [&](const R& r) { return detail::of_file(r, path); }, [](R&) { return false; });
}

// Drops the file's layers from each of `names`; a name left without layers
// leaves the map under the same lock.
template <class R>
void drop_file_layers_of_names(KindMap<R>& map, const std::vector<SharedStr>& names, std::string_view path) {
  for (const SharedStr& name : names) {
    auto guard = map.lock_key(name);
    LayeredValue<R>* value = guard.find(name);
    if (value && !retain_layers_of_other_files(*value, path)) guard.erase(name);
  }
}

// Removes everything `path` gave to `map`: by the names of its reverse entry
// (which is taken out), or by a sweep when it has none.
template <class R>
void remove_file_layers(KindMap<R>& map, ReverseFileMap& reverse, std::string_view path) {
  const SharedStr key = normalize_path_key(path);
  if (auto entry = reverse.remove(key))
    drop_file_layers_of_names(map, entry->second, path);
  else
    retain_other_files(map, path);
}

// Replaces the layers `path` gave to `map` with the records of `output`
// (consumed), each placed by the scan's `order` of the map's files, and
// stores the file's new names, possibly none, in `reverse`. A name the file
// still defines has its layer swapped under one lock, so a reader never finds
// it missing while the file is re-indexed.
template <class R>
void replace_file_layers(KindMap<R>& map, ReverseFileMap& reverse, ExtractorOutput<R>&& output, std::string_view path,
                         const LayerOrder& order = {}) {
  const SharedStr key = normalize_path_key(path);
  auto entry = reverse.remove(key);
  if (!entry) retain_other_files(map, path);
  std::vector<SharedStr> names;
  names.reserve(output.size());
  absl::flat_hash_set<std::string_view> kept;
  for (auto it = output.begin(); it != output.end(); ++it) {
    SharedStr name(it->first);
    {
      auto guard = map.lock_key(name);
      LayeredValue<R>* value = guard.find(name);
      if (value && retain_layers_of_other_files(*value, path)) {
        insert_layer_in_root_order(*value, std::move(it->second), path, order);
      } else {
        if (value) guard.erase(name);
        guard.try_emplace(name, std::move(it->second));
      }
    }
    names.push_back(std::move(name));
  }
  output.clear();
  if (entry) {
    for (const SharedStr& name : names) kept.insert(name.view());
    std::vector<SharedStr> gone;
    for (SharedStr& name : entry->second)
      if (!kept.contains(name.view())) gone.push_back(std::move(name));
    drop_file_layers_of_names(map, gone, path);
  }
  reverse.insert(key, std::move(names));
}

}  // namespace qmk
