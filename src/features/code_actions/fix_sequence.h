#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "features/code_actions/formatting_edit.h"
#include "parser/ast.h"

namespace qmk {

// One computation of a fix: appends the edits (byte columns of `text`) that
// bring `text` in line with one convention. `tree` is the parse of `text`, or
// null when the fix runs without one.
using FixStep = std::function<void(std::string_view text, const NodeList* tree, FormattingEdits& edits)>;

// One replacement of bytes [start, end) of the original text.
struct OffsetEdit {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string text;
  friend bool operator==(const OffsetEdit&, const OffsetEdit&) = default;
};

// Rounds of the whole sequence a fix runs at most while it still changes the text.
inline constexpr int kMaxFixRounds = 3;

// Runs the steps in order, each over the text the one before left (parsed
// afresh when `with_tree`; `parse` serves while it is the parse of the text).
// The first `reshaping` steps may leave work for one another: the sequence
// runs again while one of them changed the text, or while an edit of any step
// was left out for overlapping an earlier edit of that step. The steps after
// them settle in one pass (they change only what no step before them reads).
// Gives the edits over `text` that lead to the result: sorted, disjoint, each
// trimmed to the bytes that differ; none when nothing changes.
std::vector<OffsetEdit> composed_edits(std::string_view text, const ParsedFile* parse, bool with_tree,
                                     std::span<const FixStep> steps, std::size_t reshaping = 0);

// The text with byte edits (sorted and disjoint) applied.
std::string apply_offset_edits(std::string_view text, std::span<const OffsetEdit> edits);

}  // namespace qmk
