/*
 * Joins completion items into the JSON array of an answer. Symbol items are turned into text once
 * per list and kept by SymbolItemsJsonCache, so an answer only has to copy them in.
 */
#include "features/completion/completion_json.h"

namespace qmk {

// Gives the items with commas between them but no brackets, ready to be placed inside a larger
// array.
std::string symbol_items_json(const SymbolCompletionList& symbols) {
  std::string out;
  out.reserve(symbols.size() * 96);
  for (const SymbolCompletion& item : symbols) {
    if (!out.empty()) out += ',';
    append_item_json(out, item);
  }
  return out;
}

std::shared_ptr<const std::string> SymbolItemsJsonCache::get(
    const std::shared_ptr<const SymbolCompletionList>& symbols) {
  {
    std::lock_guard lock(mutex_);
    // Compares the list's pointer, not its contents, so a new list object is always written anew.
    if (json_ && source_ == symbols) return json_;
  }
  // Built without the lock; two threads may both do the work, and the last to finish is kept.
  auto json = std::make_shared<const std::string>(symbols ? symbol_items_json(*symbols) : std::string());
  std::lock_guard lock(mutex_);
  source_ = symbols;
  json_ = json;
  return json;
}

std::string completion_answer_json(const CompletionAnswer& answer, std::string_view symbols_json) {
  const std::string_view scope_json = answer.scope_items ? std::string_view(answer.scope_items->json) : "";
  std::string out;
  out.reserve(2 + answer.items.size() * 96 + scope_json.size() + symbols_json.size() + 2);
  out += '[';
  bool first = true;
  for (const CompletionItem& item : answer.items) {
    if (!first) out += ',';
    first = false;
    append_item_json(out, item);
  }
  for (const std::string_view part : {scope_json, symbols_json}) {
    // Skipping an empty part avoids a stray comma.
    if (part.empty()) continue;
    if (!first) out += ',';
    first = false;
    out += part;
  }
  out += ']';
  return out;
}

}  // namespace qmk
