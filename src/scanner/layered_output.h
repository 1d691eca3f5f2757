#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/layered_value.h"
#include "extract/extractor_kernel.h"
#include "index/scan_roots.h"

namespace qmk {

// What a scan job fills: every name with one layer per file that defines it,
// so a later update that removes one file's layer leaves the others' there,
// as a fresh scan of the remaining files would.
template <class R>
using LayeredOutput = absl::flat_hash_map<std::string, LayeredValue<R>>;
template <class R>
using LayeredNumberedOutput = absl::flat_hash_map<std::uint32_t, LayeredValue<R>>;

// Where a file's layer goes among the layers of files read before it (of one
// root; roots are ordered at the store): after them when a later definition
// wins, before them when the first one is kept.
enum class FileLayerOrder : std::uint8_t { LaterWins, FirstKept };

// Moves one file's records (extracted on their own) into `into` as layers,
// and empties `file` for the next one.
template <class K, class R, class Out>
void add_file_layers(Out& into, absl::flat_hash_map<K, R>& file, FileLayerOrder order = FileLayerOrder::LaterWins) {
  for (auto& [key, record] : file) {
    auto it = into.find(key);
    if (it == into.end())
      into.emplace(key, LayeredValue<R>(std::move(record)));
    else if (order == FileLayerOrder::LaterWins)
      it->second.push_layer(std::move(record));
    else
      it->second.insert_layer(0, std::move(record));
  }
  file.clear();
}

// Moves every layer of `part` after those of `into`.
template <class K, class R>
void append_layers(absl::flat_hash_map<K, LayeredValue<R>>& into, absl::flat_hash_map<K, LayeredValue<R>>&& part) {
  for (auto& [key, value] : part) {
    auto [it, created] = into.try_emplace(key, std::move(value));
    if (created) continue;
    for (const R& layer : value.layers()) it->second.push_layer(layer);
  }
  part.clear();
}

// Puts the layers of several files in scan-root order (lowest root first),
// keeping the file order within a root. A file under no root goes last.
template <class R>
void order_layers_by_root(LayeredValue<R>& value, std::span<const std::string> roots) {
  if (value.len() < 2) return;
  const auto rank = [&](const R& layer) {
    return root_index_of_path(roots, detail::layer_file_text(layer.file)).value_or(roots.size());
  };
  value.stable_sort_layers([&](const R& a, const R& b) { return rank(a) < rank(b); });
}

}  // namespace qmk
