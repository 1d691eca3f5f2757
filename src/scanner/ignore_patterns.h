#pragma once

#include <memory>
#include <vector>

#include <re2/re2.h>

namespace qmk {

// The compiled `ignoreFiles` patterns: one immutable snapshot shared by every
// scan task, folder scanner and validation thread.
using IgnorePatternList = std::vector<std::shared_ptr<const re2::RE2>>;
using IgnorePatterns = std::shared_ptr<const IgnorePatternList>;

}  // namespace qmk
