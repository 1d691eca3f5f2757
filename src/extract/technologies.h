#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// One record per block-valued entry of the top-level technologies blocks of a
// common/technologies file, named by its key.
void extract_technologies(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<TechnologyRecord>& out);

// The texts of the bare unquoted words among `items`, in order; quoted
// strings, numbers, booleans, blocks and statements are skipped.
std::vector<std::string> collect_bare_scalars(Items items, std::string_view text);

}  // namespace qmk
