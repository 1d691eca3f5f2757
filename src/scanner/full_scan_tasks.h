#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "extract/extractor_kernel.h"
#include "index/symbol_index.h"
#include "scanner/full_scan.h"
#include "scanner/layered_output.h"
#include "scanner/scan_kinds.h"
#include "scanner/variable_store.h"

namespace qmk {

// What every task of the full scan is built from.
struct ScanTaskContext {
  SymbolIndex& index;
  const FullScanInput& input;
  ScanMessageSink& messages;
  const SortedScanFiles& files;
  VariableStore& variables;  // where the tasks that find variable sites hand them

  IgnorePatterns patterns() const { return input.ignore_patterns ? input.ignore_patterns() : IgnorePatterns{}; }
  void info(std::string text) const { messages.log(MessageType::Info, text); }

  // The files of `folders`, each list sorted by (root, key), joined in folder
  // order and narrowed by `keep` (given the relative key).
  template <class Keep>
  std::vector<std::filesystem::path> select(std::initializer_list<std::string_view> folders, Keep&& keep) const {
    return select(std::span<const std::string_view>(folders.begin(), folders.size()), std::forward<Keep>(keep));
  }
  template <class Keep>
  std::vector<std::filesystem::path> select(std::span<const std::string_view> folders, Keep&& keep) const {
    std::vector<std::filesystem::path> out;
    for (std::string_view folder : folders) {
      for (const ScanFile* f : files.under(folder)) {
        if (keep(std::string_view(f->key))) out.push_back(f->path);
      }
    }
    return out;
  }

  // The files the scan reads for `kind` (kind_files): its single file first,
  // then its folders' files as above.
  std::vector<std::filesystem::path> select(ScanKind kind) const {
    const KindFiles& rule = kind_files(kind);
    std::vector<std::filesystem::path> out;
    if (!rule.file.empty())
      if (const auto single = input.files->find(std::string(rule.file)); single != input.files->end())
        out.push_back(single->second.path);
    for (std::filesystem::path& path : select(std::span<const std::string_view>(rule.folders), rule.keep))
      out.push_back(std::move(path));
    return out;
  }
};

inline bool any_key(std::string_view) { return true; }
inline bool is_txt_key(std::string_view key) { return has_extension(key, "txt"); }

// A stage whose body returns a value that `store` then takes on the scanning
// thread; `store` returns nothing, the task's next stage, or its next stages.
template <class Body, class Store>
ScanStage make_stage(std::string task, Body body, Store store) {
  using Result = std::invoke_result_t<Body&>;
  return ScanStage{std::move(task), [body = std::move(body), store = std::move(store)]() mutable -> ScanStore {
                     auto result = std::make_shared<Result>(body());
                     return [store, result]() mutable -> std::vector<ScanStage> {
                       using Next = std::invoke_result_t<Store&, Result&&>;
                       if constexpr (std::is_void_v<Next>) {
                         store(std::move(*result));
                         return {};
                       } else if constexpr (std::is_same_v<Next, ScanStage>) {
                         std::vector<ScanStage> next;
                         next.push_back(store(std::move(*result)));
                         return next;
                       } else {
                         return store(std::move(*result));
                       }
                     };
                   }};
}

// Empties `map` and gives every name of `out` its layers in scan-root order;
// then empties `reverse`. An update that ran while the scan read the files
// may have listed names there that the store has just replaced: until the
// reverse maps are rebuilt, an update finds no entry and sweeps the map for
// its file instead, so no layer of the disk text is left behind.
template <class R>
std::size_t store_kind(const ScanTaskContext& ctx, KindMap<R>& map, ReverseFileMap& reverse, LayeredOutput<R>&& out) {
  map.clear();
  for (auto& [name, value] : out) {
    order_layers_by_root(value, ctx.input.roots);
    map.insert(SharedStr(name), std::move(value));
  }
  out.clear();
  reverse.clear();
  return map.size();
}

// The same for a kind that no update touches: one layer per name.
template <class R>
std::size_t store_kind(KindMap<R>& map, ExtractorOutput<R>&& out) {
  map.clear();
  for (auto& [name, record] : out) map.insert(SharedStr(name), LayeredValue<R>(std::move(record)));
  return map.size();
}

// Replaces every shard of `map` by the table built for it; the replaced
// contents end in `tables`.
template <class Map, class Table>
void replace_shards(Map& map, std::vector<std::pair<std::size_t, Table>>& tables) {
  for (auto& [shard, table] : tables) {
    auto guard = map.lock_shard(shard);
    guard.table().swap(table);
  }
}

// The entries of `out` as tables of the shards of `map` that will hold them,
// each value made by `value_of`: built on a body's thread, so the store only
// swaps them in. `map` is only asked where each key goes.
template <class Map, class Out, class ValueOf>
std::vector<std::pair<std::size_t, typename Map::Table>> shard_tables(const Map& map, Out&& out, ValueOf&& value_of) {
  using Table = typename Map::Table;
  std::vector<std::pair<std::size_t, Table>> tables;
  tables.reserve(map.shard_count());
  for (std::size_t i = 0; i < map.shard_count(); ++i)
    tables.emplace_back(i, Table(0, SeededHash{detail::new_map_seed()}, KeyFormEq{}));
  for (auto& [key, value] : out)
    tables[map.shard_of(key)].second.try_emplace(typename Map::key_type(key), value_of(value));
  out.clear();
  return tables;
}

template <class Map>
using ShardTables = std::vector<std::pair<std::size_t, typename Map::Table>>;

// store_kind's names and layers, ordered by scan root, as shard tables.
template <class R>
ShardTables<KindMap<R>> kind_shard_tables(const KindMap<R>& map, LayeredOutput<R>&& out,
                                          std::span<const std::string> roots) {
  return shard_tables(map, std::move(out), [&](LayeredValue<R>& value) {
    order_layers_by_root(value, roots);
    return std::move(value);
  });
}

// Numbered records, one per id, as shard tables.
template <class R>
ShardTables<ShardedMap<std::uint32_t, R>> numbered_shard_tables(const ShardedMap<std::uint32_t, R>& map,
                                                                NumberedOutput<R>&& out) {
  return shard_tables(map, std::move(out), [](R& record) { return std::move(record); });
}

// A task with one file list, one fresh map filled by `job`, one kind map with
// its reverse map, and the line `line` with its size. The store is that of
// store_kind, its tables built by the body.
template <class R, class Job>
ScanStage single_map_task(const ScanTaskContext& ctx, std::string task, std::vector<std::filesystem::path> files,
                          Job job, KindMap<R>& target, ReverseFileMap& reverse, std::string_view line) {
  return make_stage(
      std::move(task),
      [files = std::move(files), patterns = ctx.patterns(), job, &target, roots = ctx.input.roots]() {
        LayeredOutput<R> out;
        job(std::span<const std::filesystem::path>(files), patterns, out);
        return kind_shard_tables(target, std::move(out), roots);
      },
      [&ctx, &target, &reverse, line](ShardTables<KindMap<R>>&& tables) {
        replace_shards(target, tables);
        reverse.clear();
        ctx.info(fmt::format(fmt::runtime(line), target.size()));
      });
}

// The tasks of localisation, the script folders, the map data, and the rest,
// appended in the order of the task table.
void add_localisation_task(const ScanTaskContext& ctx, std::vector<ScanStage>& out);
void add_script_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out);
void add_map_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out);
void add_content_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out);
void add_country_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out);

}  // namespace qmk
