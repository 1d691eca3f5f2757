#include "lsp/completion_names.h"

#include <algorithm>

namespace qmk {

namespace {

// Lists kept: the newest, and one a request that reads an older view may ask for.
constexpr std::size_t kKeptLists = 2;

}  // namespace

std::uint64_t CompletionNames::next_version() {
  const std::uint64_t version = last_version_.fetch_add(1, std::memory_order_acq_rel) + 1;
  version_.store(std::make_shared<const std::uint64_t>(version));
  return version;
}

void CompletionNames::names_changed() { next_version(); }

void CompletionNames::names_changed(std::shared_ptr<const SymbolCompletionList> list) {
  const std::uint64_t version = next_version();
  std::lock_guard lock(mutex_);
  built_.emplace_back(version, std::move(list));
  if (built_.size() > kKeptLists) built_.erase(built_.begin());
}

std::shared_ptr<const SymbolCompletionList> CompletionNames::get(const SymbolIndex& index) {
  const std::uint64_t version = *version_.load();
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(built_.begin(), built_.end(), [&](const auto& b) { return b.first == version; });
    if (it != built_.end()) return it->second;
  }
  // Built from the index as this thread's view has it: the state of `version`.
  auto list = std::make_shared<const SymbolCompletionList>(build_symbol_completions(index));
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(built_.begin(), built_.end(), [&](const auto& b) { return b.first == version; });
  if (it != built_.end()) return it->second;
  // An older version than every list kept is not kept in their place.
  if (built_.size() >= kKeptLists && std::all_of(built_.begin(), built_.end(), [&](const auto& b) { return b.first > version; }))
    return list;
  built_.emplace_back(version, list);
  std::sort(built_.begin(), built_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (built_.size() > kKeptLists) built_.erase(built_.begin());
  return list;
}

}  // namespace qmk
