#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "index/derived_tables.h"

namespace qmk {

// Documentation of an item: plain text, or markdown.
struct ItemDocumentation {
  std::string value;
  bool markdown = false;
  friend bool operator==(const ItemDocumentation&, const ItemDocumentation&) = default;
};

// One completion item; fields left empty are absent from the answer.
struct CompletionItem {
  std::string label;
  CompletionItemKind kind = CompletionItemKind::Property;
  std::optional<std::string> detail;
  std::optional<ItemDocumentation> documentation;
  std::optional<std::string> sort_text;
  friend bool operator==(const CompletionItem&, const CompletionItem&) = default;
};

// "0_" followed by the label, the sort text every steered item carries.
std::string sort_text_for(std::string_view label);

// Appends the JSON object of an item (label, kind, detail, documentation,
// sortText; absent fields omitted). Invalid UTF-8 becomes U+FFFD.
void append_item_json(std::string& out, const CompletionItem& item);
void append_item_json(std::string& out, const SymbolCompletion& item);

}  // namespace qmk
