#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/code_actions/code_action_types.h"
#include "protocol/json.h"

namespace qmk {

// The current text of the request's document; null when it is not open.
using DocumentTextSource = std::function<std::shared_ptr<const std::string>()>;

// Deepest indentation a fix takes from a diagnostic's "expected_tabs"; a
// larger value is read from the line instead.
inline constexpr std::uint64_t kMaxExpectedTabs = 256;

// One quick fix per diagnostic that has one, in the order received, each
// holding a copy of its diagnostic and one edit over the diagnostic's range
// (the trailing-white-space fix: over the spaces and tabs that end it).
// Notes in `flags` the kinds of finding met. `diagnostics` is the request's
// list as received; anything else gives nothing.
std::vector<CodeActionValue> single_diagnostic_fixes(const Json& diagnostics, const DocumentTextSource& text,
                                                     FileFixFlags& flags);

}  // namespace qmk
