#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lsp/protocol_types.h"
#include "parser/line_col_range.h"

namespace qmk {

class LineIndex;
class NodeList;
struct AstValue;

// Line number -> expected number of leading tabs; the first node met on a line decides.
// One slot per line of the file; lines outside it are not recorded.
class ExpectedDepthMap {
 public:
  explicit ExpectedDepthMap(std::size_t lines) : depths_(lines, kUnset) {}
  // Records `depth` unless the line already has one.
  void try_emplace(std::uint32_t line, std::uint32_t depth) {
    if (line < depths_.size() && depths_[line] == kUnset) depths_[line] = depth;
  }
  std::optional<std::uint32_t> find(std::uint32_t line) const {
    if (line >= depths_.size() || depths_[line] == kUnset) return std::nullopt;
    return depths_[line];
  }

 private:
  static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
  std::vector<std::uint32_t> depths_;
};

// The lines the checks read, and the byte shift of line 0 between the text and
// the parsed text (a leading byte-order mark that the parse dropped).
struct StylingLines {
  std::vector<std::string_view> lines;
  std::uint32_t first_line_shift = 0;
};

// The styling step: end-of-file newline, layout of the tree (when there is one), then
// trailing whitespace and indentation line by line. `tree` is the top level of the
// parse of `text`, or null.
void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   std::vector<Diagnostic>& diagnostics);
// The same with the caller's LineIndex of `text`.
void check_styling(std::string_view text, std::string_view uri, const NodeList* tree, bool is_yml,
                   const LineIndex& line_index, std::vector<Diagnostic>& diagnostics);

// Appends assignment- and brace-spacing findings of `nodes` and records the expected
// depth of every line that a node starts.
void walk_styling(const NodeList& nodes, const StylingLines& lines, const LineIndex& line_index,
                  std::vector<Diagnostic>& diagnostics, ExpectedDepthMap& expected, std::uint32_t depth);

// Appends at most one brace-spacing finding for a single-line block value.
void check_brace_spacing(const LineColRange& range, const AstValue& value, const StylingLines& lines,
                         const LineIndex& line_index, std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
