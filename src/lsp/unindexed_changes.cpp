/*
 * Keeps a chain of stored texts per document until the index takes them, under one mutex that each
 * public method holds throughout. `add` appends, `taken` cuts a chain from its old end, and the
 * lookups share `find`, which compares pointers, not contents. The name-change marks are a
 * separate set that the chain methods leave alone.
 */
#include "lsp/unindexed_changes.h"

#include <algorithm>

namespace qmk {

// The caller holds `mutex_`. Without the null check a null `text` would match an expired entry,
// which also locks to null. Searching from the back finds the latest position of a text added
// twice.
std::optional<std::size_t> UnindexedChanges::find(const Chain& chain, const DocumentText& text) {
  if (!text) return std::nullopt;
  for (std::size_t i = chain.texts.size(); i-- > 0;)
    if (chain.texts[i].text.lock() == text) return i;
  return std::nullopt;
}

void UnindexedChanges::add(const std::string& uri, DocumentText text, std::uint64_t generation,
                           std::uint64_t readers) {
  std::lock_guard lock(mutex_);
  Chain& chain = chains_[uri];
  // Texts nobody holds any more can never be asked for.
  std::erase_if(chain.texts, [](const Waiting& waiting) { return waiting.text.expired(); });
  chain.texts.push_back(Waiting{text, generation, readers});
  // The previous newest text loses its strong reference only here, after the pruning, so if nobody
  // else holds it, its entry stays until a later `add` or `taken`.
  chain.newest = std::move(text);
}

bool UnindexedChanges::holds(const std::string& uri, const DocumentText& text) const {
  std::lock_guard lock(mutex_);
  const auto it = chains_.find(uri);
  return it != chains_.end() && find(it->second, text).has_value();
}

void UnindexedChanges::taken(const std::string& uri, const DocumentText& text) {
  std::lock_guard lock(mutex_);
  const auto it = chains_.find(uri);
  if (it == chains_.end()) return;
  Chain& chain = it->second;
  const auto at = find(chain, text);
  if (!at) return;
  // With A, B, C waiting, taking B (position 1) erases two entries and leaves C. A late report for
  // A then finds nothing and drops nothing.
  chain.texts.erase(chain.texts.begin(), chain.texts.begin() + static_cast<std::ptrdiff_t>(*at) + 1);
  if (chain.texts.empty()) chains_.erase(it);
}

void UnindexedChanges::forget(const std::string& uri) {
  std::lock_guard lock(mutex_);
  chains_.erase(uri);
}

std::vector<UnindexedChanges::Entry> UnindexedChanges::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out;
  for (const auto& [uri, chain] : chains_)
    for (const Waiting& waiting : chain.texts)
      if (DocumentText text = waiting.text.lock()) out.push_back(Entry{uri, std::move(text), waiting.generation, waiting.readers});
  return out;
}

std::optional<std::uint64_t> UnindexedChanges::generation_of(const std::string& uri, const DocumentText& text) const {
  std::lock_guard lock(mutex_);
  const auto it = chains_.find(uri);
  if (it == chains_.end()) return std::nullopt;
  const auto at = find(it->second, text);
  if (!at) return std::nullopt;
  return it->second.texts[*at].generation;
}

void UnindexedChanges::names_changed(const std::string& uri) {
  std::lock_guard lock(mutex_);
  names_changed_.insert(uri);
}

bool UnindexedChanges::take_names_changed(const std::string& uri) {
  std::lock_guard lock(mutex_);
  return names_changed_.erase(uri) > 0;
}

}  // namespace qmk
