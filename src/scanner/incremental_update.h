#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "parser/ast.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

struct SymbolIndex;

// Serialises the updates of one file key: while it lives no other update or
// purge of the same file runs, so one file never leaves two layers under a
// name. Different files may share a stripe and then wait for each other.
class FileUpdateLock {
 public:
  explicit FileUpdateLock(std::string_view path);

 private:
  std::unique_lock<std::mutex> lock_;
};

// Every update below indexes a file for the kinds the full scan reads it for
// (file_scan_kinds, with the `ignoreFiles` patterns); a file the scan leaves
// out is purged instead, never indexed.

// The editor's text of a file key when a document holds it open, else null.
// A file another update brings back is indexed from it rather than the disk.
using OpenTextOf = std::function<std::shared_ptr<const std::string>(std::string_view key)>;

// Re-indexes one file of the editor. With a tree (a change of an open
// document), every kind of the path is replaced from the tree, the kinds read
// from text from the tree's text, and `text` is not read; without one (a
// save), everything the file contributed is replaced from `text`.
void update_index_for_document(SymbolIndex& index, std::string_view path, std::string_view text,
                               const std::shared_ptr<const ParsedFile>& tree, const IgnorePatterns& patterns = {},
                               const OpenTextOf& open_text = {});

// Every kind of the path, from the document's current parse and its text.
void update_index_for_open_document(SymbolIndex& index, std::string_view path, const ParsedFile& parsed,
                                    const IgnorePatterns& patterns = {}, const OpenTextOf& open_text = {});

// Every kind of the path from the file's text (a save, a created or changed
// file on disk), the text-fed kinds included.
void update_index_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                            const IgnorePatterns& patterns = {}, const OpenTextOf& open_text = {});

// Removes everything the file contributed (a deleted or unreadable file, one
// the scan leaves out); when the scan reads no file at its place, the nearest
// earlier root's file there comes back, from its open document's text if
// any, and when the scan picks this file there (one it cannot read), the
// earlier roots' files there leave too. The game defines are never purged.
void purge_file_from_index(SymbolIndex& index, std::string_view path, const IgnorePatterns& patterns = {},
                           const OpenTextOf& open_text = {});

// The text-fed updates.
// A localisation file's keys, and the variable sites of its texts when it
// stands at its place (localisation_peers).
void update_localisation_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                                   const IgnorePatterns& patterns = {});
// A localisation file of another language: the variable sites of its texts
// alone, when it stands at its place.
void update_localisation_texts_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                                         const IgnorePatterns& patterns = {});
void update_country_tags_from_text(SymbolIndex& index, std::string_view path, std::string_view text);
void update_ignored_loc_keys_from_text(SymbolIndex& index, std::string_view path, std::string_view text);

}  // namespace qmk
