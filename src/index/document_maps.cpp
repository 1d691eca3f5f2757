/*
 * Keeps the links between open URIs and file keys in step in both directions, and tells whether a
 * cached parse still fits the stored text.
 */
#include "index/document_maps.h"

#include <algorithm>
#include <functional>

namespace qmk {

std::string_view strip_one_bom(std::string_view text) {
  if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

TextPrint text_print(std::string_view text) { return {text.size(), std::hash<std::string_view>{}(text)}; }

std::optional<TextPrint> IndexedEditorTexts::forget(const std::string& key) {
  const auto it = prints_.find(key);
  if (it == prints_.end()) return std::nullopt;
  const TextPrint print = it->second;
  prints_.erase(it);
  return print;
}

void OpenFileKeys::add(const std::string& uri, const std::string& key) {
  // Leaving the old key's list first means a URI added again moves to the end and is not listed
  // twice.
  remove(uri);
  keys_.insert(uri, key);
  auto guard = uris_.lock_key(key);
  guard.try_emplace(key).first->push_back(uri);
}

std::optional<std::string> OpenFileKeys::remove(std::string_view uri) {
  auto removed = keys_.remove(uri);
  if (!removed) return std::nullopt;
  std::string& key = removed->second;
  auto guard = uris_.lock_key(key);
  if (std::vector<std::string>* uris = guard.find(key)) {
    std::erase(*uris, uri);
    // Erasing the emptied list keeps keys without an open URI from piling up.
    if (uris->empty()) guard.erase(key);
  }
  return std::move(key);
}

bool parse_is_current(const ParsedFile& parsed, std::string_view stored_text) {
  std::string_view stored = strip_one_bom(stored_text);
  std::string_view cached = parsed.text_view();
  if (stored.size() != cached.size()) return false;
  // At equal length, a shared buffer settles the answer without comparing bytes.
  return stored.data() == cached.data() || stored == cached;
}

}  // namespace qmk
