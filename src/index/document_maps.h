#pragma once

#include <iterator>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "index/sharded_map.h"
#include "parser/ast.h"
#include "parser/loc_parser.h"

namespace qmk {

// A cached script parse: the shared tree and its syntax errors.
using ScriptParse = std::pair<std::shared_ptr<const ParsedFile>, std::vector<ParseError>>;

// The text of one document version, shared by the store, its parse and the
// validations of that version: one copy per version.
using DocumentText = std::shared_ptr<const std::string>;

// The texts of the open documents, keyed by the URI text exactly as the client sent it.
class DocumentMap {
 public:
  using Map = ShardedMap<std::string, DocumentText>;

  // Stores a text, replacing the earlier one.
  void insert(std::string uri, DocumentText text) { map_.insert(std::move(uri), std::move(text)); }
  void insert(std::string uri, std::string text) {
    insert(std::move(uri), std::make_shared<const std::string>(std::move(text)));
  }
  // The stored text, shared; null when the document is not open.
  DocumentText get(std::string_view uri) const { return map_.get(uri).value_or(nullptr); }
  bool contains(std::string_view uri) const { return map_.contains(uri); }
  // The URIs of the open documents, in no particular order.
  std::vector<std::string> uris() const { return map_.keys(); }
  std::optional<std::pair<std::string, DocumentText>> remove(std::string_view uri) { return map_.remove(uri); }
  // Copies of the stored (URI, text) pairs, taken one shard at a time.
  std::vector<std::pair<std::string, DocumentText>> entries() const {
    std::vector<std::pair<std::string, DocumentText>> out;
    for (std::size_t s = 0; s < map_.shard_count(); ++s) {
      auto part = map_.copy_shard(s);
      out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
  }
  // Write access to the shard of `uri`, for steps that must see one text.
  Map::WriteGuard lock_key(std::string_view uri) { return map_.lock_key(uri); }

 private:
  Map map_;
};

// The file keys of the open documents, made once when each opens: the key of
// every open URI, and the URIs open for every key (the one opened last
// last). Two URIs may name one file (a folder link, another spelling).
class OpenFileKeys {
 public:
  // Records `uri` as naming the file `key`, replacing what it named before.
  void add(const std::string& uri, const std::string& key);
  // Forgets `uri`; gives back the key it named.
  std::optional<std::string> remove(std::string_view uri);
  std::optional<std::string> key_of(std::string_view uri) const { return keys_.get(uri); }
  // The URIs open for the file, the one opened last last; empty when none.
  std::vector<std::string> uris_of(std::string_view key) const {
    return uris_.get(key).value_or(std::vector<std::string>{});
  }

 private:
  ShardedMap<std::string, std::string> keys_;
  ShardedMap<std::string, std::vector<std::string>> uris_;
};

// The size and hash of a text: enough to tell two texts apart without
// keeping either.
struct TextPrint {
  std::size_t size = 0;
  std::size_t hash = 0;
  bool operator==(const TextPrint&) const = default;
};
TextPrint text_print(std::string_view text);

// The editor text the index took last for each file that a document holds
// open, by file key. Not locked itself: its users hold the server's lock of
// index writes.
class IndexedEditorTexts {
 public:
  void took(const std::string& key, std::string_view text) { prints_[key] = text_print(text); }
  // Forgets the file; gives back what the index took last, if it took any.
  std::optional<TextPrint> forget(const std::string& key);

 private:
  std::unordered_map<std::string, TextPrint> prints_;
};

// The other maps of the store, under the same keys.
using ParsedScriptMap = ShardedMap<std::string, ScriptParse>;
// A cached localisation parse with the text it was made from.
struct LocParse {
  DocumentText text;
  std::shared_ptr<const LocFile> file;
};
using ParsedLocMap = ShardedMap<std::string, LocParse>;
using PendingValidationMap = ShardedMap<std::string, std::shared_ptr<std::stop_source>>;

// The text less one leading UTF-8 byte-order mark (only when longer than two bytes).
std::string_view strip_one_bom(std::string_view text);

// True when `parsed` was made from `stored_text` (its one leading mark aside).
bool parse_is_current(const ParsedFile& parsed, std::string_view stored_text);

}  // namespace qmk
