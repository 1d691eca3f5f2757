#pragma once

#include <string_view>
#include <vector>

#include "data/hoi4_data.h"
#include "features/completion/completion_item.h"
#include "index/symbol_index.h"

namespace qmk {

// Inside "[" of a localisation text: scope keywords, localisation commands,
// then the indexed event targets.
std::vector<CompletionItem> localisation_bracket_items(const SymbolIndex& index);

// The ninth field of the adjacency table: the indexed adjacency rule names.
std::vector<CompletionItem> adjacency_rule_items(const SymbolIndex& index);

// The adjacency rules file: "adjacency_rule" outside every block (no key),
// else the keys allowed in the block of the lower-cased `key`; empty for an
// unknown key.
std::vector<CompletionItem> adjacency_rules_file_items(const std::string* key);

// The keys of a music or sound definition file outside every block.
std::vector<CompletionItem> audio_top_level_items(bool music, bool sound, bool asset_file);

// The keys allowed in the block of the lower-cased `key`; empty for an
// unknown key.
std::vector<CompletionItem> audio_block_items(std::string_view key, bool asset_file);

// The built-in focus search filters, then those that sprites define.
std::vector<CompletionItem> focus_filter_items(const SymbolIndex& index);

// "rgb" and "hsv".
std::vector<CompletionItem> colour_format_items();

// One item per parameter of `entity`, in byte order of the names.
std::vector<CompletionItem> parameter_items(const HOI4Entity& entity);

// The detail line of one parameter: its type, the kind it refers to and
// whether it may be left out.
std::string parameter_detail(const ParameterDef& parameter);

}  // namespace qmk
