#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/document_maps.h"

namespace qmk {

// The texts that changes of open documents stored and the index has not
// taken yet, their edit pause still running: per document, every such text
// in the order the changes came, so a request whose state holds an older
// one can still write that one. Only the newest text is kept alive here; an
// older one lasts while a request's state holds it. Also the documents
// whose text a request's early write gave the index while its names
// changed, so the write after the pause still checks the other documents.
class UnindexedChanges {
 public:
  struct Entry {
    std::string uri;
    DocumentText text;
    std::uint64_t generation = 0;  // of the change that stored the text
    std::uint64_t readers = 0;     // the index readers' epoch at the change: its write waits for them
  };

  void add(const std::string& uri, DocumentText text, std::uint64_t generation, std::uint64_t readers);
  // Whether `text` of `uri` waits for the index: no newer text was taken.
  bool holds(const std::string& uri, const DocumentText& text) const;
  // The index took `text`: it and every older text of `uri` are forgotten.
  void taken(const std::string& uri, const DocumentText& text);
  void forget(const std::string& uri);
  // The texts still waiting that someone still holds, oldest first per document.
  std::vector<Entry> entries() const;
  // The generation of the change that stored `text`, while it waits.
  std::optional<std::uint64_t> generation_of(const std::string& uri, const DocumentText& text) const;

  void names_changed(const std::string& uri);
  // Whether an early write changed the document's names since the last call.
  bool take_names_changed(const std::string& uri);

 private:
  struct Waiting {
    std::weak_ptr<const std::string> text;
    std::uint64_t generation = 0;
    std::uint64_t readers = 0;
  };
  struct Chain {
    DocumentText newest;
    std::vector<Waiting> texts;  // oldest first; the newest last
  };
  // The position of `text` in the chain; none when it does not wait.
  static std::optional<std::size_t> find(const Chain& chain, const DocumentText& text);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Chain> chains_;
  std::unordered_set<std::string> names_changed_;
};

}  // namespace qmk
