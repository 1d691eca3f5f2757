#pragma once

#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Rows of a ";"-separated adjacency table, in line order: trimmed lines that
// are not blank or "#" comments, with at least nine columns and from/to
// province numbers.
void read_adjacency_table(std::string_view text, const SharedStr& file, std::vector<AdjacencyRecord>& out);

// The named `adjacency_rule` blocks of an adjacency rules file; a later rule
// of the same name replaces the earlier one.
void extract_adjacency_rules(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<AdjacencyRuleRecord>& out);

// One file of the map folder: adjacency_rules.txt (ASCII case ignored) is
// parsed for rules, a name ending in ".csv" is read as an adjacency table,
// anything else adds nothing.
void extract_adjacency_file(std::string_view file_name, std::string_view text, std::string_view path_text,
                            ExtractorOutput<AdjacencyRuleRecord>& rules, std::vector<AdjacencyRecord>& adjacencies);

}  // namespace qmk
