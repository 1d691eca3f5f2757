#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// The line breaks that fall inside quoted text: a line whose end lies inside
// a quoted key or value keeps its trailing white space, and a line whose start
// lies inside one keeps its leading white space, as both belong to the text.
class QuotedLines {
 public:
  // Notes a quoted key or value; one on a single line changes nothing.
  void add(const LineColRange& range) {
    if (range.end_line > range.start_line) spans_.push_back({range.start_line, range.end_line});
  }
  // True when the end of line `line` lies inside quoted text.
  bool ends_inside(std::uint32_t line) const;
  // True when the start of line `line` lies inside quoted text.
  bool starts_inside(std::uint32_t line) const;
  bool empty() const { return spans_.empty(); }

 private:
  struct Span {
    std::uint32_t first;
    std::uint32_t last;
  };
  // In tree order, which is line order.
  std::vector<Span> spans_;
};

// The quoted keys and values of a tree, at every depth.
QuotedLines collect_quoted_lines(const NodeList& items);

// The values of a localisation text that run over a line end, as
// parse_localisation reads them (defined beside it).
QuotedLines loc_value_lines(std::string_view text);

}  // namespace qmk
