#pragma once

#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "utils/stop_check.h"

namespace qmk {

class LineIndex;
class NodeList;

// The styling step: end-of-file newline, layout of the tree (when there is one), then
// trailing whitespace and indentation line by line. `tree` is the top level of the
// parse of `text`, or null.
void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   std::vector<Diagnostic>& diagnostics);
// The same with the caller's LineIndex of `text`; `stop` is polled along the lines and findings.
void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   const LineIndex& line_index, std::vector<Diagnostic>& diagnostics, const StopCheck& stop = {});

}  // namespace qmk
