/*
 * Numbers the changes that notifications make on one rising counter and stamps each touched thing
 * with its number. A request takes the counter's value together with the open texts in
 * take_sent_state, and changed_after later asks whether any relevant stamp is greater. The maps
 * and counters share one mutex, which the public methods hold for their whole body.
 */
#include "lsp/document_revisions.h"

#include <algorithm>

#include "lsp/backend.h"
#include "utils/uri.h"

namespace qmk {

// The caller must hold mutex_. The first number handed out is 1, so a stamp of 0 means that
// nothing has happened yet.
std::uint64_t DocumentRevisions::next() { return ++generation_; }

std::uint64_t DocumentRevisions::changed(const std::string& uri, const std::optional<std::string>& key,
                                         std::optional<std::int32_t> version) {
  std::lock_guard lock(mutex_);
  const std::uint64_t now = next();
  // A change without a version drops the old one, so version() does not report a number that
  // belongs to an earlier text.
  if (version) versions_[uri] = *version;
  else versions_.erase(uri);
  uris_[uri] = now;
  if (key) keys_[*key] = now;
  return now;
}

std::uint64_t DocumentRevisions::closed(const std::string& uri, const std::optional<std::string>& key) {
  std::lock_guard lock(mutex_);
  const std::uint64_t now = next();
  versions_.erase(uri);
  // The stamp outlives the close, so a request that read the document while it was open still
  // finds it changed.
  uris_[uri] = now;
  if (key) keys_[*key] = now;
  return now;
}

std::uint64_t DocumentRevisions::changed_everything() {
  std::lock_guard lock(mutex_);
  everything_ = next();
  return everything_;
}

std::uint64_t DocumentRevisions::index_change() {
  std::lock_guard lock(mutex_);
  return next();
}

void DocumentRevisions::wrote_index(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  // Generations may be reported out of order; the maximum keeps an older one from lowering the
  // mark.
  index_written_ = std::max(index_written_, generation);
}

std::uint64_t DocumentRevisions::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::optional<std::int32_t> DocumentRevisions::version(std::string_view uri) const {
  std::lock_guard lock(mutex_);
  const auto it = versions_.find(std::string(uri));
  if (it == versions_.end()) return std::nullopt;
  return it->second;
}

bool DocumentRevisions::changed_since(std::uint64_t generation, std::string_view uri,
                                      const std::optional<std::string>& key) const {
  std::lock_guard lock(mutex_);
  // Strictly greater, since the state already includes its own generation: for a state of
  // generation 5, a stamp of 5 is no change and a stamp of 6 is one.
  if (everything_ > generation || index_written_ > generation) return true;
  if (const auto it = uris_.find(std::string(uri)); it != uris_.end() && it->second > generation) return true;
  if (!key) return false;
  const auto it = keys_.find(*key);
  return it != keys_.end() && it->second > generation;
}

DocumentText SentState::text(std::string_view uri) const {
  const auto it = documents.find(std::string(uri));
  return it == documents.end() ? nullptr : it->second.text;
}

std::shared_ptr<const SentState> take_sent_state(const Backend& backend) {
  auto state = std::make_shared<SentState>();
  // Read before the texts: a change numbered between the two steps then counts as later than the
  // state, so it is reported instead of missed.
  state->generation = backend.revisions.generation();
  for (auto& [uri, text] : backend.documents->entries()) {
    if (!text) continue;
    const auto version = backend.revisions.version(uri);
    state->documents.emplace(std::move(uri), SentDocument{std::move(text), version});
  }
  return state;
}

bool changed_after(const Backend& backend, const SentState& state, std::string_view uri) {
  return backend.revisions.changed_since(state.generation, uri, file_key_of_uri(uri));
}

}  // namespace qmk
