#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "features/completion/completion_request.h"
#include "index/derived_tables.h"

namespace qmk {

// The items of a list of indexed names as JSON objects joined by commas.
std::string symbol_items_json(const SymbolCompletionList& symbols);

// Keeps the JSON of the newest list of indexed names, so that it is written
// once per rebuild of that list, not once per request.
class SymbolItemsJsonCache {
 public:
  // The JSON of `symbols`; empty text for a null list.
  std::shared_ptr<const std::string> get(const std::shared_ptr<const SymbolCompletionList>& symbols);

 private:
  std::mutex mutex_;
  std::shared_ptr<const SymbolCompletionList> source_;
  std::shared_ptr<const std::string> json_;
};

// The answer as the JSON array the client receives; `symbols_json` is the
// JSON of the answer's indexed names.
std::string completion_answer_json(const CompletionAnswer& answer, std::string_view symbols_json);

}  // namespace qmk
