#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/functional/function_ref.h>

#include "parser/finding.h"
#include "parser/loc_parser.h"

namespace qmk {

// Whether the index holds a name (an event target, a scripted localisation).
// The caller answers it from the index map, one shard lock per lookup.
using LocNameLookup = absl::FunctionRef<bool(std::string_view)>;

// Plain name sets the caller builds once per document.
using LocNameSet = absl::flat_hash_set<std::string, TextHash, TextEq>;

// Checks the bracket commands, variable references and colour codes of one
// entry's value. Findings come bracket pass first, then variables, then
// colours; all lie on the entry's line.
std::vector<Finding> validate_loc_text(const LocEntry& entry, LocNameLookup event_targets,
                                       LocNameLookup scripted_localisations, const LocNameSet& colour_codes,
                                       const LocNameSet& country_tags);

}  // namespace qmk
