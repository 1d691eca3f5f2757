#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per idea of every "ideas" block (any depth): its category and
// its picture.
void extract_idea_pictures(Items items, std::string_view text, std::string_view path,
                           ExtractorOutput<IdeaRecord>& out);

}  // namespace qmk
