#include "scanner/variable_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace qmk {

void VariableStore::give(Part part, VariableOutput&& sites) {
  parts_[static_cast<std::size_t>(part)].emplace(std::move(sites));
  if (std::all_of(parts_.begin(), parts_.end(), [](const auto& p) { return p.has_value(); })) store();
}

void VariableStore::finish() {
  if (std::any_of(parts_.begin(), parts_.end(), [](const auto& p) { return p.has_value(); })) store();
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
  messages_.log(MessageType::Info, fmt::format("Total: Loaded {} variables and {} event targets", map.size(),
                                               index_.event_targets.size()));
}

}  // namespace qmk
