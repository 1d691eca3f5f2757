#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "index/document_maps.h"

namespace qmk {

class Backend;

// The versions the client gave the open documents, and what the
// notifications changed, counted in generations: each notification's
// ordered steps that change a text, a file or the settings start a new one.
// A request that took the state at some generation tells from this whether
// a notification after it changed what it read.
class DocumentRevisions {
 public:
  // A document's text was stored (opened or changed) with its version.
  std::uint64_t changed(const std::string& uri, const std::optional<std::string>& key,
                        std::optional<std::int32_t> version);
  std::uint64_t closed(const std::string& uri, const std::optional<std::string>& key);
  // Watched files or settings changed: the index and any file may read otherwise.
  std::uint64_t changed_everything();
  // A notification that changes only the index (a save) starts a generation.
  std::uint64_t index_change();
  // The notification of `generation` is about to write the index.
  void wrote_index(std::uint64_t generation);

  std::uint64_t generation() const;
  std::optional<std::int32_t> version(std::string_view uri) const;
  // Whether a notification after `generation` changed the document or the
  // file, or wrote the index.
  bool changed_since(std::uint64_t generation, std::string_view uri, const std::optional<std::string>& key) const;

 private:
  std::uint64_t next();

  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::uint64_t everything_ = 0;
  std::uint64_t index_written_ = 0;
  std::unordered_map<std::string, std::int32_t> versions_;
  // The generation each URI, and each file key, changed at last.
  std::unordered_map<std::string, std::uint64_t> uris_;
  std::unordered_map<std::string, std::uint64_t> keys_;
};

// An open document as the client had sent it.
struct SentDocument {
  DocumentText text;
  std::optional<std::int32_t> version;
};

// What a request reads of the documents: taken once every notification
// before it has done its ordered steps and before any later one has.
struct SentState {
  std::uint64_t generation = 0;
  std::unordered_map<std::string, SentDocument> documents;  // by URI as sent

  DocumentText text(std::string_view uri) const;
};

std::shared_ptr<const SentState> take_sent_state(const Backend& backend);

// Whether a notification after the state changed the document at `uri` (or
// its file), or the index.
bool changed_after(const Backend& backend, const SentState& state, std::string_view uri);

}  // namespace qmk
