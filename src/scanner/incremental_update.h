#pragma once

#include <memory>
#include <mutex>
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

// Re-indexes one file of the editor. With a tree (a change of an open
// document), every kind of the path is replaced from the tree, the kinds read
// from text from the tree's text, and `text` is not read; without one (a
// save), everything the file contributed is replaced from `text`.
void update_index_for_document(SymbolIndex& index, std::string_view path, std::string_view text,
                               const std::shared_ptr<const ParsedFile>& tree, const IgnorePatterns& patterns = {});

// Every kind of the path, from the document's current parse and its text.
void update_index_for_open_document(SymbolIndex& index, std::string_view path, const ParsedFile& parsed,
                                    const IgnorePatterns& patterns = {});

// Every kind of the path from the file's text (a save, a created or changed
// file on disk), the text-fed kinds included.
void update_index_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                            const IgnorePatterns& patterns = {});

// Removes everything the file contributed (a deleted or unreadable file, one
// the scan leaves out); when the walk finds no file at its place, the nearest
// earlier root's file there comes back. The game defines are never purged.
void purge_file_from_index(SymbolIndex& index, std::string_view path, const IgnorePatterns& patterns = {});

// The text-fed updates.
void update_localisation_from_text(SymbolIndex& index, std::string_view path, std::string_view text);
void update_country_tags_from_text(SymbolIndex& index, std::string_view path, std::string_view text);
void update_ignored_loc_keys_from_text(SymbolIndex& index, std::string_view path, std::string_view text);

}  // namespace qmk
