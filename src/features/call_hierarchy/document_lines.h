#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "protocol/protocol_types.h"
#include "utils/line_col_range.h"
#include "utils/line_index.h"

namespace qmk {

// Positions of a script as the editor sees it, for ranges measured in its
// parse. The parse drops one leading byte-order mark, which the editor counts
// as one UTF-16 unit on line 0.
class DocumentLines {
 public:
  // `parsed`: the text as parsed (no mark); `bom`: whether the editor's text
  // starts with a mark before it.
  DocumentLines(std::string_view parsed, bool bom);
  // The editor's whole text, a leading mark included.
  static DocumentLines of_text(std::string_view text);
  // The part of the editor's text that a parse reads: without a leading mark.
  static std::string_view parsed_part(std::string_view text);

  // A parse range as a protocol range (UTF-16 columns).
  Range to_protocol(const LineColRange& range) const;
  // A protocol position as (line, byte column) of the parse of `parsed`, the
  // text these lines were made from.
  std::pair<std::uint32_t, std::uint32_t> to_parse_position(std::string_view parsed, Position position) const;

 private:
  LineIndex index_;
  std::uint32_t bom_units_;
};

}  // namespace qmk
