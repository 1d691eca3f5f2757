#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/document_maps.h"

namespace qmk {

// The open documents whose newest text a change stored and the index has
// not taken yet, their edit pause still running; and the documents whose
// text a request's early write gave the index while its names changed, so
// the write after the pause still checks the other documents again.
class UnindexedChanges {
 public:
  struct Entry {
    std::string uri;
    DocumentText text;
    std::uint64_t generation = 0;  // of the change that stored the text
  };

  void add(const std::string& uri, DocumentText text, std::uint64_t generation);
  // Whether `text` of `uri` waits for the index.
  bool holds(const std::string& uri, const DocumentText& text) const;
  // The index took `text`: forgotten when it is still the newest one.
  void taken(const std::string& uri, const DocumentText& text);
  void forget(const std::string& uri);
  std::vector<Entry> entries() const;

  void names_changed(const std::string& uri);
  // Whether an early write changed the document's names since the last call.
  bool take_names_changed(const std::string& uri);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_set<std::string> names_changed_;
};

}  // namespace qmk
