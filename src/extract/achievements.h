#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Achievements and ribbons: top-level blocks with a `possible`, `happened` or
// `ribbon` child, plus the names that `custom_ribbon` (`key`) and
// `custom_achievement` (`achievement`) blocks define; those never replace a
// record already in `out`.
void extract_achievements(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<AchievementRecord>& out);

}  // namespace qmk
