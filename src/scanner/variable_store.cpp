#include "scanner/variable_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "index/variable_map.h"

namespace qmk {

void VariableStore::give(Part part, VariableOutput&& sites) {
  parts_[static_cast<std::size_t>(part)].emplace(std::move(sites));
  if (std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p.has_value(); })) store();
}

void VariableStore::finish() {
  if (std::any_of(parts_.begin(), parts_.end(), [](const auto& p) { return p.has_value(); })) store();
  if (!stored_) return;
  // Counted once every task has stored: a name spelled as a tag is a
  // variable only where no tag of that name exists.
  const VariableMap& map = index_.variable_occurrences;
  std::size_t known = 0;
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard) known += map.known_names_in_shard(shard).size();
  messages_.log(MessageType::Info, fmt::format("Total: Loaded {} variables and {} event targets", known,
                                               index_.event_targets.size()));
}

void VariableStore::store() {
  VariableOutput all;
  for (auto& part : parts_)
    if (part) append_occurrences(all, std::move(*part));
  for (auto& part : parts_) part.reset();
  // As for every kind: updates during the scan sweep until the rebuild.
  index_.occurrence_files_listed.store(false, std::memory_order_release);
  VariableMap& map = index_.variable_occurrences;
  map.clear();
  for (auto& [name, list] : all) map.insert(SharedStr(name), std::move(list));
  index_.variables_by_file.clear();
  stored_ = true;
}

}  // namespace qmk
