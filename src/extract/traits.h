#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Leader traits: every statement of a `traits`, `leader_traits` or
// `country_leader_traits` block at any depth, under its key, carrying `label`.
void extract_traits(Items items, std::string_view text, std::string_view path, std::string_view label,
                    ExtractorOutput<TraitRecord>& out);

// Scientist traits: every top-level block of a scientist-trait file, under
// its key, labelled "Scientist Trait".
void extract_scientist_traits(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<TraitRecord>& out);

}  // namespace qmk
