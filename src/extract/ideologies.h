#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per ideology of every "ideologies" block (any depth), with the
// sub-ideologies its "types" blocks list.
void extract_ideologies(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<IdeologyRecord>& out);

// One record per sub-ideology name listed by the ideologies of `ideologies`,
// naming its parent. When two ideologies list one name, one of them wins.
ExtractorOutput<SubIdeologyRecord> derive_sub_ideologies(const ExtractorOutput<IdeologyRecord>& ideologies);

}  // namespace qmk
