#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Buildings: the statements of a top-level `buildings` block, and every other
// top-level statement, each named by its key.
void extract_buildings(Items items, std::string_view text, std::string_view path, ExtractorOutput<BuildingRecord>& out);

// One building statement with its `max_level`.
void extract_building(const AstNode::Statement& statement, std::string_view text, FileRef& file,
                      ExtractorOutput<BuildingRecord>& out);

}  // namespace qmk
