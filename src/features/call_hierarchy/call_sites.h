#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// Call sites are statement spans (key start to value end) in the columns of
// the parse.

// Spans that refer to event `target`: an event-firing statement whose block
// has `id = target` (the whole statement, then its id line), and any
// statement whose text value is `target`. The id line of an event defined at
// the top level is the definition itself, never a call.
std::vector<LineColRange> find_event_calls(const ParsedFile& file, std::string_view target);

// Spans of the statements `name = yes` that invoke a scripted trigger or effect.
std::vector<LineColRange> find_scripted_calls(const ParsedFile& file, std::string_view name);

// One callee of a definition body with its call sites in document order.
struct CalleeSites {
  std::string name;
  std::vector<LineColRange> sites;
};

// The calls made by the statements that overlap `range` (both ends
// included): event-firing statements by the id they name (their scalar
// value, or each text `id` of their block), and any other `key = yes` by its
// key. Callees in order of their first call.
std::vector<CalleeSites> collect_calls_in_range(const ParsedFile& file, const LineColRange& range);

}  // namespace qmk
