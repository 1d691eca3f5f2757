/*
 * Translates between document URIs, file keys and editor texts. The open-file table is asked
 * before a key or URI is worked out afresh, so an open document keeps the identity it was opened
 * with. Where several documents name one file, the last in the table's list stands for it.
 */
#include "lsp/document_keys.h"

#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "lsp/document_revisions.h"
#include "utils/file_extension.h"
#include "utils/uri.h"

namespace qmk {

std::optional<std::string> document_file_key(const Backend& backend, std::string_view uri) {
  if (auto key = backend.open_files.key_of(uri)) return key;
  return file_key_of_uri(uri);
}

bool is_under_scan_roots(const Backend& backend, std::string_view key) {
  const auto roots = backend.scan_roots.load();
  return roots && root_index_of_path(*roots, key).has_value();
}

std::optional<std::string> readable_file_key(const Backend& backend, std::string_view uri) {
  if (auto key = backend.open_files.key_of(uri)) return key;
  auto key = file_key_of_uri(uri);
  // Only documents that are not open reach this check; an open one has been answered above,
  // wherever its file lies.
  if (!key || !is_under_scan_roots(backend, *key)) return std::nullopt;
  return key;
}

DocumentText open_file_text(const Backend& backend, std::string_view key) {
  const std::vector<std::string> uris = backend.open_files.uris_of(key);
  return uris.empty() ? nullptr : backend.documents->get(uris.back());
}

DocumentText sent_file_text(const Backend& backend, const SentState& sent, std::string_view key) {
  const std::vector<std::string> uris = backend.open_files.uris_of(key);
  return uris.empty() ? nullptr : sent.text(uris.back());
}

bool index_takes_editor_text(std::string_view key) { return !is_localisation_path(key); }

DocumentText take_open_text(Backend& backend, const std::string& key) {
  // Returns before anything is noted, so a localisation file is not recorded as indexed from the
  // editor.
  if (!index_takes_editor_text(key)) return nullptr;
  DocumentText text = open_file_text(backend, key);
  // The record is made before the caller indexes the text, so a caller that drops the text would
  // leave the record wrong.
  if (text) backend.indexed_editor_texts.took(key, *text);
  return text;
}

OpenTextOf open_texts(Backend& backend) {
  // The function holds a reference to the backend and must not outlive it.
  return [&backend](std::string_view key) { return take_open_text(backend, std::string(key)); };
}

std::optional<std::string> answer_uri(const Backend& backend, std::string_view key) {
  auto uris = backend.open_files.uris_of(key);
  if (!uris.empty()) return std::move(uris.back());
  return path_to_uri(key);
}

}  // namespace qmk
