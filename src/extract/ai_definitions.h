#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per AI area with its continents and strategic regions. The
// areas are the top-level blocks, or the blocks inside a top-level "areas"
// block, the form the game's own files use.
void extract_ai_areas(Items items, std::string_view text, std::string_view path, ExtractorOutput<AiAreaRecord>& out);

// One record per top-level plan block, with the sections the plan holds.
void extract_ai_strategy_plans(Items items, std::string_view text, std::string_view path,
                               ExtractorOutput<AiStrategyPlanRecord>& out);

}  // namespace qmk
