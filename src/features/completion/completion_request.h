#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/completion/completion_item.h"
#include "features/completion/scope_items.h"
#include "index/derived_tables.h"
#include "index/symbol_index.h"
#include "parser/ast.h"
#include "utils/text_position.h"

namespace qmk {

// What one completion request reads, taken from the server by its handler.
struct CompletionRequest {
  std::string_view uri;  // the URI text as the client sent it
  Position position;
  std::shared_ptr<const std::string> text;  // the stored text; null when not open
  // The cached parse of the document (parsing it when needed); null when
  // there is none. Called only by the contexts that read a parse.
  std::function<std::shared_ptr<const ParsedFile>()> parse;
  std::string adjacencies_file;  // the adjacency table's file name of the map configuration
  const SymbolIndex& index;
  std::shared_ptr<const SymbolCompletionList> symbols;  // the indexed names; may be null
};

// The items of one answer, in order: `items`, then the scope's triggers and
// effects, then the indexed names. The last two are shared lists, set only in
// script documents.
struct CompletionAnswer {
  std::vector<CompletionItem> items;
  std::shared_ptr<const ScopeItemList> scope_items;
  std::shared_ptr<const SymbolCompletionList> symbols;
};

// The completion items at the request's position; none when the context
// offers nothing.
std::optional<CompletionAnswer> compute_completions(const CompletionRequest& request);

// Scope whose triggers and effects are offered for the innermost scope.
Scope completion_scope(Scope innermost);

}  // namespace qmk
