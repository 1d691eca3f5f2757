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
  // The total counts the known variables: a name that is only read is none.
  std::size_t known = 0;
  for (auto& [name, list] : all) {
    known += any_names_variable(list) ? 1 : 0;
    map.insert(SharedStr(name), std::move(list));
  }
  index_.variables_by_file.clear();
  messages_.log(MessageType::Info, fmt::format("Total: Loaded {} variables and {} event targets", known,
                                               index_.event_targets.size()));
}

}  // namespace qmk
