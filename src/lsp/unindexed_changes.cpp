#include "lsp/unindexed_changes.h"

namespace qmk {

void UnindexedChanges::add(const std::string& uri, DocumentText text, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  entries_[uri] = Entry{uri, std::move(text), generation};
}

bool UnindexedChanges::holds(const std::string& uri, const DocumentText& text) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(uri);
  return it != entries_.end() && it->second.text == text;
}

void UnindexedChanges::taken(const std::string& uri, const DocumentText& text) {
  std::lock_guard lock(mutex_);
  if (const auto it = entries_.find(uri); it != entries_.end() && it->second.text == text) entries_.erase(it);
}

void UnindexedChanges::forget(const std::string& uri) {
  std::lock_guard lock(mutex_);
  entries_.erase(uri);
}

std::vector<UnindexedChanges::Entry> UnindexedChanges::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out;
  out.reserve(entries_.size());
  for (const auto& [uri, entry] : entries_) out.push_back(entry);
  return out;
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
